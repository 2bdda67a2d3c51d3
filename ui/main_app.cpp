#include "ui/main_app.h"

#include <curl/curl.h>

#include "ui/main_dlg.h"

bool CMainApp::StartSockets() {
    return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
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
    curl_global_cleanup();
    return 0;
}
