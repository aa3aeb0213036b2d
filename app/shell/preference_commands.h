// The application's dialog commands that are not a document's: Compute,
// Batch, the preference dialogs (General, Measurements, monitor and
// printer colour set-up) and Page Setup, chained into the application's
// routing after its own map.  The preference dialogs reach the
// application's "Apps" values through the setup link installed here, so
// that what they set is what the application writes back at its end.
#pragma once

#include "app/afx/afx_core.h"
#include "app/panels/setup/setup_link.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTessalyApp;
struct BATCH_ROW;

class CPreferenceCommands : public CCmdTarget {
public:
    enum : UINT {
        ID_COMPUTE = 32913,
        ID_BATCH = 32914,
        ID_GENERAL = 32915,
        ID_MEASUREMENTS = 32916,
        ID_MONITOR_SETUP = 32920,
        ID_PRINTER_SETUP = 32921,
        ID_PAGE_SETUP = 57605,
    };

    explicit CPreferenceCommands(CTessalyApp *app);
    ~CPreferenceCommands() override;

    // Converts the rows of a batch set-up into the folder in the format
    // and colour mode given, after closing the open picture windows when
    // the user agrees; the images that failed, each with its reason.
    // FALSE when the user cancelled or nothing could start.
    BOOL RunBatch(const std::vector<BATCH_ROW> &rows, const std::string &destination, int16_t format,
                  int32_t colorMode, std::vector<std::string> *failures);

protected:
    void OnCompute();
    void OnBatch();
    void OnPreferenceDialog(UINT nID);
    void OnPageSetup();

    DECLARE_MESSAGE_MAP()

private:
    CTessalyApp *m_app;
    std::unique_ptr<SETUP_LINK> m_setupLink;
};
