#include "app/CommandRunner.h"

#include <QMetaObject>

namespace app {

CommandRunner::CommandRunner(std::function<void(const QString& message)> showError)
    : showError_(std::move(showError)),
      assistive_(std::make_unique<AssistiveCalls>())
{}

CommandRunner::~CommandRunner() = default;

void CommandRunner::showFailure(const QString& message)
{
    if (!closeAsked())
        showError_(message);
}

void CommandRunner::deferActivation(std::function<void()> activation)
{
    activation_ = std::move(activation);
    if (!busy())
        runDeferred();
}

void CommandRunner::deferClose(std::function<void()> close)
{
    close_ = std::move(close);
    if (!busy())
        runDeferred();
}

void CommandRunner::request(std::function<void()> command)
{
    requested_.push_back(std::move(command));
    // Queued behind the call being answered; a command in progress runs
    // what was asked for once it is over.
    if (!busy())
        QMetaObject::invokeMethod(
            assistive_.get(),
            [this] {
                if (!busy())
                    runDeferred();
            },
            Qt::QueuedConnection);
}

void CommandRunner::outsideAssistiveCalls(std::function<void()> step)
{
    if (assistive_->answering())
        QMetaObject::invokeMethod(assistive_.get(), std::move(step), Qt::QueuedConnection);
    else
        step();
}

void CommandRunner::runDeferred()
{
    // A close asked for meanwhile wins over a first reading and over the
    // commands still to come.
    if (auto close = std::exchange(close_, {})) {
        activation_ = {};
        requested_.clear();
        close();
        return;
    }
    if (auto activation = std::exchange(activation_, {}))
        run(activation);
    while (!requested_.empty() && !busy()) {
        std::function<void()> next = std::move(requested_.front());
        requested_.pop_front();
        run(next);
    }
}

} // namespace app
