#pragma once

// Helpers for the desktop program's widget tests: answering the modal dialogs
// that a flow opens (file dialogs, message boxes, the program's own dialogs)
// as a user would, and reading back what a message box showed.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

namespace uitest {

// Runs `answer` on the next modal dialog that opens (polling the event loop
// that the dialog's exec() runs) and gives up after `timeoutMs`. An answer
// that returns false leaves the dialog to others and goes on waiting. Arm it
// before the call that opens the dialog; it keeps waiting when the object
// itself is gone. An answer may arm the next one, for a dialog opened by a
// dialog. With `closeOnTimeout`, a dialog still open when it gives up is
// closed, so that a test whose answer never fits fails instead of hanging.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<bool(QWidget *)> answer, int timeoutMs = 10000, bool closeOnTimeout = false)
        : m_state(std::make_shared<State>())
    {
        m_state->answer = std::move(answer);
        m_state->before = QApplication::activeModalWidget();
        m_state->deadline.start();
        m_state->timeoutMs = timeoutMs;
        m_state->closeOnTimeout = closeOnTimeout;
        poll(m_state);
    }

    bool answered() const { return m_state->answered; }
    // Stops waiting: a dialog that opens later is left to others.
    void stop() const { m_state->stopped = true; }

private:
    struct State {
        std::function<bool(QWidget *)> answer;
        QPointer<QWidget> before;
        QElapsedTimer deadline;
        int timeoutMs = 0;
        bool closeOnTimeout = false;
        bool answered = false;
        bool stopped = false;
    };

    static void poll(const std::shared_ptr<State> &state)
    {
        QTimer::singleShot(20, qApp, [state] {
            if (state->stopped)
                return;
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != state->before && modal->isVisible() && state->answer(modal)) {
                state->answered = true;
                return;
            }
            if (state->deadline.elapsed() < state->timeoutMs) {
                poll(state);
            } else if (state->closeOnTimeout && modal && modal != state->before) {
                qWarning("no answer fitted the open %s; closing it", modal->metaObject()->className());
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
    }

    std::shared_ptr<State> m_state;
};

// Puts `path` into a Qt file dialog's name field, as a user who pastes it,
// and presses Return; a question that follows (replace an existing file?) is
// answered with Yes. Pasted, the name opens no completion popup, which would
// take the Return key. False when the dialog is still open afterwards.
inline bool typeIntoFileDialog(QWidget *modal, const QString &path)
{
    auto *dialog = qobject_cast<QFileDialog *>(modal);
    if (!dialog)
        return false;
    auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!nameEdit)
        return false;
    nameEdit->setFocus();
    nameEdit->setText(path);
    // The question, if any, opens inside the Return key's handling.
    ModalAnswer(
        [](QWidget *question) {
            auto *box = qobject_cast<QMessageBox *>(question);
            QAbstractButton *yes = box ? box->button(QMessageBox::Yes) : nullptr;
            if (yes)
                yes->click();
            return yes != nullptr;
        },
        1000);
    QTest::keyClick(nameEdit, Qt::Key_Return);
    return !dialog->isVisible();
}

// What a file dialog offered when it opened.
struct SeenFileDialog {
    bool shown = false;
    QString title;
    QString fileName;
    QStringList filters;
    QString directory;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    bool directoriesOnly = false;
};

// Arms an answer that records the next file dialog, then puts `path` into it
// (or cancels it when `path` is empty).
inline ModalAnswer answerFileDialog(SeenFileDialog &seen, const QString &path)
{
    return ModalAnswer([&seen, path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return false;
        if (!seen.shown) {
            seen.shown = true;
            seen.title = dialog->windowTitle();
            seen.fileName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            seen.filters = dialog->nameFilters();
            seen.directory = dialog->directory().absolutePath();
            seen.fileMode = dialog->fileMode();
            seen.directoriesOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
        }
        if (!path.isEmpty())
            return typeIntoFileDialog(dialog, path);
        dialog->reject();
        return true;
    }, 10000, true);
}

// What a message box showed, and whether it came at all.
struct SeenMessage {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype buttonCount = 0;
    Qt::TextFormat textFormat = Qt::AutoText;
};

// Arms an answer that records the next message box and closes it with its
// first button. Questions that a file dialog asks itself are left to it.
inline ModalAnswer recordNextMessage(SeenMessage &seen)
{
    return ModalAnswer([&seen](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box || qobject_cast<QFileDialog *>(box->parentWidget()))
            return false;
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttonCount = box->buttons().size();
        seen.textFormat = box->textFormat();
        box->buttons().constFirst()->click();
        return true;
    }, 10000, true);
}

// Runs `trigger`, which starts a flow that opens a file dialog, answers the
// dialog with `path` and records the message box that follows, if any.
inline SeenMessage runFileFlow(const std::function<void()> &trigger, const QString &path, SeenFileDialog &seen)
{
    SeenMessage message;
    auto dialogAnswer = answerFileDialog(seen, path);
    auto messageAnswer = recordNextMessage(message);
    trigger();
    // A warning opens inside the flow; give a silent success a moment to speak.
    if (!message.shown)
        QTest::qWait(200);
    // Neither answer may outlive the flow: the next flow's dialogs are its own,
    // and `message` is gone once this returns.
    dialogAnswer.stop();
    messageAnswer.stop();
    return message;
}

// The push button below `parent` that shows `text`, or null.
inline QPushButton *buttonTexted(const QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Counts the events of one type that reach the objects it is installed on.
class EventCounter : public QObject {
public:
    explicit EventCounter(QEvent::Type type) : m_type(type) {}
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

} // namespace uitest
