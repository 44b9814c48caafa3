// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "localisation/cNamesClass.h"
#include "platform/IUserSettingsStore.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace rq {

// The figures of the last export pass per camera type and in total, and the choice whether
// this window opens by itself after every export. Shown modally; reads the counters each time
// it is opened and keeps no state of its own.
class frmResults : public QDialog
{
    Q_OBJECT

public:
    frmResults(const AppState& state, const cNamesClass& names, IUserSettingsStore& store,
               QWidget* mainWindow);

    // Show on Map was pressed: the caller opens the map on the last export's cameras once this
    // window has closed (the map is not modal, this window is).
    bool ShowOnMapAsked() const { return m_showOnMap; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void CreateControls();
    void SetCaptions(const AppState& state, const cNamesClass& names);
    void FillCounts(const ExportCounters& counters);
    void LayoutControls();
    void ApplyHeadingColours();

    const AppState& m_state;
    const cNamesClass& m_names;
    IUserSettingsStore& m_store;
    QGroupBox* m_frameMain = nullptr;
    std::array<QLabel*, 3> m_headings{};
    std::array<QGroupBox*, 6> m_frames{};  // 1 to 5 the types, 0 the totals (FrameAllTypes)
    std::array<QLabel*, 6> m_typeLabels{}; // 0 is LabelTotals
    // [column][k]: files processed, exported, skipped; k 0 the totals.
    std::array<std::array<QLabel*, 6>, 3> m_counts{};
    QCheckBox* m_checkShowResults = nullptr;
    // Shown only after an export that left duplicates out.
    QLabel* m_labelLeftOut = nullptr;
    QPushButton* m_buttonClose = nullptr;
    QPushButton* m_buttonShowOnMap = nullptr;
    bool m_showOnMap = false;
    // Opens the lines the pass skipped, with their reasons.
    QPushButton* m_buttonDetails = nullptr;
    bool m_colouring = false;
};

} // namespace rq
