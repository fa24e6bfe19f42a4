#pragma once

#include "app/AppServices.h"
#include "filelist/DroppedFile.h"
#include "filelist/FileSort.h"
#include "profiles/EffectSettings.h"
#include "settings/SettingsStore.h"

#include <QMainWindow>
#include <QTimer>
#include <memory>

class DropTarget;
class FileListModel;
class FileListView;
class InspectCommands;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class QWidget;

// The main window: toolbar, file list, settings pages and status line. It owns the file
// list and every setting the other windows read.
class Tfrm_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfrm_Main(AppServices services, QWidget* parent = nullptr);
    ~Tfrm_Main() override;

    // Shared operations
    void AddFiles();
    // The paths the last AddFiles did not add, with the reasons.
    QList<DroppedFile> LastDropped;
    void UpdateSize();
    void SetSortArrow(int column, bool descending);
    void SortList();
    // The smallest size at which every control keeps the room it needs (the look's fonts
    // and frames decide it); called again whenever the look changes.
    void UpdateMinimumSize();
    // The same without a new layout pass: for after a pass, where asking again would never end.
    void FitMinimumSize();

    const AppServices& Services() const { return m_services; }
    FileListModel* Files() const { return m_files; }
    const FileSortState& SortState() const { return m_sort; }

    // Controls
    QWidget* pnl_Toolbar;
    QToolButton* btn_Convert;
    QToolButton* btn_Command;
    QToolButton* btn_Extract;
    QToolButton* btn_Burn;
    QToolButton* btn_Add;
    QToolButton* btn_Paste;
    QToolButton* btn_Play;
    QToolButton* btn_Properties;
    QToolButton* btn_Remove;
    QFrame* Panel8;
    FileListView* lw_Files;
    DropTarget* drop_List;
    QWidget* pnl_Note;
    QLabel* lbl_Note;
    QWidget* pnl_Settings;
    QTabWidget* PageControl1;
    QWidget* tab_Profile;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* tab_CPUUsage;
    QWidget* tab_Location;
    QWidget* Panel2;
    QLabel* sts_0;
    QLabel* sts_1;
    QMenu* PopupMenu1;

    // Menu items (the popup menu shares them)
    QAction* New1;
    QAction* Open1;
    QAction* Save1;
    QAction* Convert1;
    QAction* FFMpegcommand1;
    QAction* Extractaudio1;
    QAction* Burndisc1;
    QAction* Defaultsettings1;
    QAction* Exit1;
    QAction* Addfiles1;
    QAction* Paste1;
    QAction* SelectAll1;
    QAction* Effects1;
    QAction* Play1;
    QAction* Preview1;
    QAction* Properties1;
    QAction* Remove1;
    QAction* Darktheme1;
    QAction* Help1;
    QAction* Checkforupdate1;
    QAction* About1;

    // --- settings pages: controls, fields and handlers (defined under src/profiles/) ---
    // (The elaborated "class"/"struct" names declare these types at namespace scope.)
    // " Profiles "
    class QComboBox* cb_Type;
    class QComboBox* cb_Format;
    class QCheckBox* chk_OriginalSettings;
    class QPushButton* btn_Apply;
    // " Video settings "
    QLabel* Label3; // "Format:", bold
    class QComboBox* cb_VideoFormat;
    class QComboBox* cb_VideoEncoder;
    class QComboBox* cb_VideoAspect;
    class QComboBox* cb_VideoFrameSize;
    class QPushButton* btn_Custom;
    class QComboBox* cb_VideoFrameRate;
    class QComboBox* cb_VideoBitrate;
    // " Audio settings "
    QLabel* Label4; // "Format:", bold
    class QComboBox* cb_AudioFormat;
    class QComboBox* cb_AudioEncoder;
    class QComboBox* cb_AudioChannel;
    class QComboBox* cb_AudioSampleRate;
    class QComboBox* cb_AudioBitrate;
    // " CPU usage "
    class QComboBox* cb_Threads;
    class QComboBox* cb_CPUUsage;
    // "Computers:": a hosts file in GNU Parallel's sshlogin format; empty: this computer only
    class QLineEdit* txt_Hosts;
    class QPushButton* btn_Hosts;
    void btn_HostsClick();
    // The program started on those computers (no control; the settings file sets it).
    QString str_RemoteProgram;

    // The picture effects (not persisted)
    EffectSettings m_effects;

    // The converter option text of the next run
    QString str_Options;
    // The text for one file of the next run: str_Options fitted to that source when the
    // text was built from the settings, str_Options itself when it was typed.
    QString OptionsFor(const struct SourceFacts& source) const;

    void CreateSettingsPages();
    void cb_VideoFormatChange();
    void cb_TypeSelect();
    void btn_ApplyClick();
    void btn_CustomClick();
    void btn_EffectsClick();
    void BuildVideoOptions();
    void BuildAudioOptions();
    // The boxes' positions and texts and the effects, as the option builders read them.
    struct ConversionSnapshot TakeSnapshot() const;
    // What BuildVideoOptions or BuildAudioOptions last read; cleared for a typed command.
    enum class BuiltOptions { Typed, Video, Audio } m_builtOptions = BuiltOptions::Typed;
    std::shared_ptr<const struct ConversionSnapshot> m_builtSnapshot;
    // --- end of settings pages ---

    // --- " Output " page and the launch of runs (defined under src/jobs/) ---
    class QRadioButton* chk_Specify;
    class QRadioButton* chk_Original;
    class QRadioButton* chk_Path;
    class QLineEdit* txt_Path;
    class QPushButton* btn_Browse;
    void CreateOutputPage();
    void chk_SpecifyClick();
    void btn_BrowseClick();
    // The first setting box a conversion (or an extraction) needs that has no selection;
    // nullptr when every one has. The text says which box to set, and where.
    class QComboBox* MissingSettingBox(bool extractAudio) const;
    QString MissingSettingText(class QComboBox* box) const;
    // False, after saying which box to set and showing it, when one is missing.
    bool NeededSettingsChosen(bool extractAudio);
    // Opens the Add Files window when the list is empty; false when it stays empty.
    bool EnsureFiles();
    // The output folder of a run: empty (next to each source) or a folder ending with '/'.
    // False when the launch ends here.
    bool SettleOutputFolder(bool commandLineFolder, QString& folder);
    // The computers of "Computers:" (none when it is empty); false, after saying why, when
    // the file cannot be read or names none.
    bool ReadComputers(QList<struct FarmHost>& hosts);
    // A -v run of the command line with "--options FILE": the text in FILE as if typed.
    void RunOptionsFile();
    // A problem that keeps a run from starting: said, and the end of an unattended run.
    void RefuseRun(const QString& problem);
    void StartRun(bool extractAudio, const QString& folder);
    // Files the command line named that were not added; the run it starts counts them.
    QList<DroppedFile> CommandLineDropped;
    // --- end of output page ---

    QTimer tmr_Param;
    QTimer tmr_Update;

    // Paths another start of the program handed over: the window comes to the front and
    // adds them as soon as no other window of it is open (a run must not see its list change).
    void TakeHandedOverPaths(const QStringList& paths);

    bool bool_Shown = false;
    int DefaultWidth = 0;
    int DefaultHeight = 0;
    std::unique_ptr<TaskbarProgress> prg_Win7;

    // A converter that reports no progress for this long is stopped and its file fails.
    // Far beyond any real conversion's pause; a settings file may set it ("StallSeconds").
    static constexpr int DefaultStallSeconds = StoredSettings::DefaultStallSeconds;
    int int_StallSeconds = DefaultStallSeconds;
    // The settings file exists but could not be read: it is left as it is, never written
    // over with defaults (settings/SettingsCommands.cpp).
    bool bool_KeepSettingsFile = false;

    // Add Files window memory (persisted with the settings)
    QString str_AddPath;
    int int_AddView = 0;

    // Command handlers
    void btn_ConvertClick();
    void btn_CommandClick();
    void btn_ExtractClick();
    void btn_AddClick();
    void btn_PasteClick();
    void btn_RemoveClick();
    void SelectAll1Click();
    void lw_FilesColumnClick(int column);
    void drop_ListDrop();

    // Handlers defined by their subsystems (see the files named)
    void tmr_ParamTimer(); // cli/CommandLineRun.cpp
    // Saves an unattended run's log (beside the program, else in the settings folder) and
    // says on the error output what could not be written.
    void SaveUnattendedLog(const QStringList& lines); // cli/CommandLineRun.cpp
    void New1Click();                                 // filelist/ListDocumentCommands.cpp
    void Open1Click();                                // filelist/ListDocumentCommands.cpp
    void Save1Click();                                // filelist/ListDocumentCommands.cpp
    // Files and folders given from outside (command line, another start of the program)
    // are added; a list document among them opens as File > Open does.
    void AddGivenPaths(const QStringList& paths); // filelist/ListDocumentCommands.cpp
    // Reads a list document's entries; shows "Cannot open file" and returns false on failure.
    bool ReadListDocument(const QString& path, QStringList& entries);
    void LoadSettings(); // settings/SettingsCommands.cpp
    // False (after saying so) when the file could not be written, or could not be read and is
    // kept as it is; the old file then stays.
    bool SaveSettings(); // settings/SettingsCommands.cpp
    // The settings as SaveSettings would write them, into another file (a run's snapshot).
    bool SaveSettingsCopy(const QString& path, QString* error) const;
    void WriteSettings(class IniFile& ini) const;
    void Defaultsettings1Click(); // settings/SettingsCommands.cpp
    void Darktheme1Click();       // app/Appearance.cpp
    void SetColors(bool Default); // app/Appearance.cpp
    void Help1Click();            // app/Appearance.cpp
    void About1Click();           // app/Appearance.cpp
    // The system asks the program to end (SIGTERM, SIGINT, SIGHUP): a run under way stops
    // as Stop stops it, open windows close, then this window closes as its close box closes
    // it and the program ends with 128 + the signal's number.
    void EndForSystem(int signalNumber); // app/SystemEnd.cpp

Q_SIGNALS:
    // The first show's steps are done; tests and the command line wait for it.
    void FirstShown();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EndForSystemStep();
    int int_SystemEndSignal = 0;
    void CreateToolbar();
    void CreateList();
    void CreateSettingsPanel();
    void CreateStatusLine();
    void CreateMenus();
    void UseIconSize(int size);
    void lw_FilesSelectionChanged(bool someSelected, bool someDeselected);
    void UpdateSelectionCommands();
    // The selected rows in list order; with none, the toolbar's Remove, Properties and
    // Preview buttons are disabled (the commands that need a row call this).
    QList<int> SelectedRowsForCommand();
    void PlaceNote();
    void AddHandedOverPaths();
    AppServices m_services;
    QStringList m_handedOver;
    QTimer m_handOverTimer;
    FileListModel* m_files;
    InspectCommands* m_inspect;
    FileSortState m_sort;
};

extern Tfrm_Main* frm_Main;
