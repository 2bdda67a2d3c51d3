#pragma once

#include <filesystem>
#include <optional>

class CModalHost;
class CMainDlg;

// The application: starts the network layer, runs the main window modally for the whole
// session, and shuts the network layer down when it closes. main() makes the one instance
// and calls InitInstance, then ExitInstance, once each.
class CMainApp {
public:
    CMainApp() = default;
    virtual ~CMainApp() = default;
    CMainApp(const CMainApp&) = delete;
    CMainApp& operator=(const CMainApp&) = delete;

    // Runs the main window; always false (no message loop of the application's own follows).
    virtual bool InitInstance();
    // The process exit code.
    virtual int ExitInstance();
    // The process-wide network start-up of the tracker client; true when it succeeded.
    static bool StartSockets();

    // The main window while InitInstance runs it, else null.
    CMainDlg* m_pMainWnd = nullptr;
    // Test seam: the modal host the main window runs under (the real one when null).
    CModalHost* m_pModalHost = nullptr;
    // The file named on the command line, opened as chosen once the main window runs.
    std::optional<std::filesystem::path> m_startFile;
};
