// The agent scan of this machine, run while the binding sheet is open.
#include "session.h"

void Session::startScan()
{
    if (m_scanTask)
        m_scanTask->request_stop();
    m_scanTask.reset();
    setScan(Item());
    setScanFailed(false);
    m_scanTask = std::make_unique<std::stop_source>();
    runScan(m_scanTask->get_token());
}

void Session::stopScan()
{
    if (m_scanTask)
        m_scanTask->request_stop();
    m_scanTask.reset();
    setScan(Item());
    setScanFailed(false);
}

QCoro::Task<> Session::runScan(std::stop_token)
{
    // The scan itself runs through the host runner once it exists.
    co_return;
}
