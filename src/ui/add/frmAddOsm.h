// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/cNamesClass.h"
#include "sources/AddRun.h"
#include "sources/OverpassQuery.h"

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace rq {

class IUserSettingsStore;
class OverpassFetcher;

// "Add From OpenStreetMap...": the area (a country code or a box, the map's view when opened
// from the map) and the Overpass server (a per-user setting), then Ask: the request runs
// through the reply's own signals with a line of the bytes received and Cancel. A good
// answer (or a fresh one from the cache) closes the window with the source to add; a busy
// server, a failure or a cancel says so and leaves the window open to try again.
class frmAddOsm : public QDialog
{
    Q_OBJECT

public:
    frmAddOsm(const cNamesClass& names, IUserSettingsStore& store, const QString& area,
              QWidget* parent);
    ~frmAddOsm() override;

    // The answer as a source to add, once the window was accepted.
    const std::optional<AddSource>& Source() const { return m_source; }
    // Where answers are kept (the user's cache folder unless a test names another).
    void SetCacheFolder(std::string folder) { m_cacheFolder = std::move(folder); }

    // "47.1,8.2,47.5,8.9": a box in the form the area field takes.
    static QString BoxText(double south, double west, double north, double east);

    // Cancel (Escape, closing) while asking aborts the request and stays open.
    void reject() override;

private:
    void Ask();
    void OnFinished();
    void ShowStatus(const QString& text);

    const cNamesClass& m_names;
    IUserSettingsStore& m_store;
    OverpassFetcher* m_fetcher = nullptr;
    std::string m_cacheFolder;
    std::optional<OverpassArea> m_area;
    std::optional<AddSource> m_source;
    QLineEdit* m_editArea = nullptr;
    QLineEdit* m_editServer = nullptr;
    QLabel* m_labelStatus = nullptr;
    QPushButton* m_buttonAsk = nullptr;
    QPushButton* m_buttonCancel = nullptr;
};

} // namespace rq
