#include "MainUnit.h"

#include "FileBrowser.h"
#include "KeyEdit.h"
#include "Panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tessel {

void TMainForm::buildAccessibility() {
    // A field is named by the label before it, as a screen reader speaks it: without the colon.
    struct Labelled {
        QLabel* label;
        QWidget* field;
    };
    const Labelled labelled[] = {{Label1, OuterFileName}, {Label2, OwnerName},   {Label9, BackupYN},
                                 {Label3, BckDirectory},  {Label4, BckFileName}, {Label5, FirstPass},
                                 {Label6, SecondPass},    {Label7, SOffSetNum},  {Label8, OffSetNum},
                                 {Label12, CheckSecurity}};
    for (const Labelled& pair : labelled) {
        pair.label->setBuddy(pair.field);
        QString name = pair.label->text();
        if (name.endsWith(QLatin1Char(':'))) {
            name.chop(1);
        }
        pair.field->setAccessibleName(name);
    }
    // The status and owner are read by their text; their labels say what the text is.
    Label11->setBuddy(FileStatus);
    Label10->setBuddy(FileOwner);
    FileStatus->setAccessibleDescription(tr("Status of the selected file"));
    FileOwner->setAccessibleDescription(tr("Owner recorded in the selected locked file"));
    StatusNote->setAccessibleName(tr("Refused"));

    DriveComboBox1->setAccessibleName(tr("Drive"));
    DriveComboBox1->setAccessibleDescription(tr("The drive whose folders are shown"));
    FilterComboBox1->setAccessibleName(tr("File type"));
    FilterComboBox1->setAccessibleDescription(tr("Which files the file list shows"));
    DirectoryListBox->setAccessibleName(tr("Folders"));
    DirectoryListBox->setAccessibleDescription(tr("The folder whose files are listed beside it"));
    FileListBox->setAccessibleName(tr("Files"));
    FileListBox->setAccessibleDescription(
        tr("Files of the browsed folder; select one to see its status, or several to encode or decode together"));
    BckDirectoryButton->setAccessibleName(tr("Choose the backup folder"));
    BckDirectoryButton->setToolTip(tr("Choose a folder for the backup copy (tick Backup first)"));
    // The footer says what the last operation did and warns of Caps Lock and weak key words:
    // a screen reader hears each of them.
    Panel9->SetAnnounced(true);
}

} // namespace tessel
