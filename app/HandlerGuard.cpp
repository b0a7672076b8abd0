/*
 * Keeps at most one pending activation and one pending close, a later one replacing the earlier,
 * and runs them, activation first, once no handler is running.
 */
#include "app/HandlerGuard.h"

namespace app {

void HandlerGuard::deferActivation(std::function<void()> activation)
{
    activation_ = std::move(activation);
    if (!busy())
        runDeferred();
}

void HandlerGuard::deferClose(std::function<void()> close)
{
    close_ = std::move(close);
    if (!busy())
        runDeferred();
}

void HandlerGuard::runDeferred()
{
    if (auto activation = std::exchange(activation_, {}))
        run(activation);
    if (auto close = std::exchange(close_, {}))
        close();
}

} // namespace app
