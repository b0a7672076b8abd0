#include "app/CommandRunner.h"

namespace app {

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

void CommandRunner::runDeferred()
{
    // A close asked for meanwhile wins over a first reading still to come.
    if (auto close = std::exchange(close_, {})) {
        activation_ = {};
        close();
        return;
    }
    if (auto activation = std::exchange(activation_, {}))
        run(activation);
}

} // namespace app
