#include "ui/main_app.h"

#include "tracker/network.h"
#include "ui/main_dlg.h"

bool CMainApp::StartSockets() {
    return NetworkStartup();
}

bool CMainApp::InitInstance() {
    // The result is not consulted: without the network layer torrents still open, and a
    // tracker query reports its own failure.
    StartSockets();
    {
        CMainDlg dlg;
        if (m_pModalHost)
            dlg.SetModalHost(m_pModalHost);
        if (m_startFile)
            dlg.OpenWhenShown(*m_startFile);
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    return false;
}

int CMainApp::ExitInstance() {
    NetworkCleanup();
    return 0;
}
