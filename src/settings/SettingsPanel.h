#pragma once

#include "profiles/EffectSettings.h"
#include "profiles/OptionBuilder.h"

#include <QWidget>
#include <functional>

class MessageBoxes;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
struct StoredSettings;

// The settings pages under the file list (" Profiles ", " Video settings ", " Audio
// settings ", " CPU usage ", " Output ") and the picture effects: what a run is made of.
class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    struct Needs {
        MessageBoxes* messageBoxes = nullptr;
        // The folder picker and the open dialog of an existing file; an empty text when
        // cancelled.
        std::function<QString(QWidget* owner, const QString& title)> pickFolder;
        std::function<QString(QWidget* owner, const QString& title)> pickFile;
    };

    // Where a run's outputs go.
    enum class OutputChoice {
        AskEachRun,   // "Specify output path": a folder picked when the run starts
        BesideSource, // "Use original path"
        TypedPath     // "Use following path:"
    };

    SettingsPanel(Needs needs, QWidget* parent);

    // Sets the boxes from stored settings, in the order whose handlers refill the lists of
    // the boxes after them, without running the handlers tied to the user's picks.
    void Apply(const StoredSettings& stored);
    // Takes what the pages show into stored (the pages' keys only).
    void Snapshot(StoredSettings& stored) const;
    // "Restore default settings": the first page and profile; the effects but the rotation
    // cleared.
    void RestoreDefaults();

    // The boxes' positions and texts and the effects, as the option builders read them.
    ConversionSnapshot Conversion() const;
    void AskEffects();
    const EffectSettings& Effects() const { return m_effects; }
    void SetEffects(const EffectSettings& effects) { m_effects = effects; }

    // The first setting box a conversion (or an extraction) needs that has no selection,
    // and its text; an empty text when every one has one.
    QString MissingSettingText(bool extractAudio) const;
    // A typed command needs only the container.
    QString MissingContainerText() const;
    // Says which box to set (a warning over owner) and shows it; false when one is missing.
    bool NeededSettingsChosen(bool extractAudio, QWidget* owner);
    bool ContainerChosen() const;
    int ContainerPosition() const;
    // Takes the container a typed command chose; the encoder lists keep the previous
    // container's entries until the user picks one.
    void SetContainerQuietly(int position);
    QString VideoExtension() const;
    QString AudioExtension() const;
    int PriorityPosition() const;
    QString ThreadsText() const;
    OutputChoice Output() const;
    // "Give converted files the source's date".
    bool KeepDates() const;
    QString TypedOutputPath() const;
    void ShowOutputPage();
    // The file of computers ("Computers:"), as typed; empty: this computer only.
    QString ComputersFile() const;
    void ShowComputersBox();

Q_SIGNALS:
    // What a run is built from may have changed: a box or a check box, quietly set ones
    // included (stored settings, a profile, the effects). Changes in a row come one by one.
    void ConversionChanged();

private:
    void CreatePages();
    void CreateOutputPage();
    QWidget* AddPage(const char* name, const QString& caption);
    QComboBox* MissingSettingBox(bool extractAudio) const;
    // An extraction that copies its audio cannot also correct its loudness.
    QString LoudnessConflict(bool extractAudio) const;
    QString MissingSettingText(QComboBox* box) const;
    void ShowBox(QWidget* box);
    void FillFormats();
    void FillEncoders();
    // A copied stream keeps the source's rate, channels and bit rate: their boxes rest.
    void AudioFormatChanged();
    void ApplyProfile();
    void AskCustomFrameSize();
    void PickComputersFile();
    void OutputChoiceChanged();
    void PickOutputFolder();

    Needs m_needs;
    EffectSettings m_effects;
    QTabWidget* m_pages;
    QWidget* m_profilePage;
    QWidget* m_videoPage;
    QWidget* m_audioPage;
    QWidget* m_cpuPage;
    QWidget* m_outputPage;
    // " Profiles "
    QComboBox* m_typeBox;
    QComboBox* m_formatBox;
    QCheckBox* m_originalParametersBox;
    QPushButton* m_applyButton;
    // " Video settings "
    QComboBox* m_videoFormatBox;
    QComboBox* m_videoEncoderBox;
    QComboBox* m_aspectBox;
    QComboBox* m_frameSizeBox;
    QPushButton* m_customSizeButton;
    QComboBox* m_frameRateBox;
    QComboBox* m_videoBitrateBox;
    // " Audio settings "
    QComboBox* m_audioFormatBox;
    QComboBox* m_audioEncoderBox;
    QComboBox* m_channelBox;
    QComboBox* m_sampleRateBox;
    QComboBox* m_audioBitrateBox;
    QComboBox* m_loudnessBox;
    // " CPU usage "
    QComboBox* m_threadsBox;
    QComboBox* m_priorityBox;
    QLineEdit* m_computersEdit;
    QPushButton* m_computersButton;
    // " Output "
    QRadioButton* m_askFolderButton;
    QRadioButton* m_besideSourceButton;
    QRadioButton* m_typedPathButton;
    QLineEdit* m_typedPathEdit;
    QPushButton* m_browseButton;
    QCheckBox* m_keepDatesBox;
    QCheckBox* m_keepTracksBox;
    QLabel* m_copyNote; // shown while extraction copies the sound
};
