#include "MainUnit.h"

#include "BatchRun.h"
#include "Codepage.h"
#include "MainUnitSupport.h"
#include "MessageBoxSeam.h"
#include "ProgressDisplay.h"
#include "StrongLockBox.h"
#include "VellSplitter.h"
#include "Version.h"
#include "words/Sentences.h"
#include "words/Translation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

namespace tessel {

namespace {

// Where the manual pages were installed with the program (share/man/man1 beside its bin
// folder, whatever the prefix); empty when the program runs from elsewhere, a build tree say.
QString manualDirectory() {
    const QFileInfo pages(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/man/man1/tessel.1"));
    return pages.exists() || QFileInfo::exists(pages.filePath() + QStringLiteral(".gz"))
               ? QFileInfo(pages.absolutePath()).canonicalFilePath()
               : QString();
}

} // namespace

void WindowInfoBox::Show(const std::string& text) {
    ShowFailure(text, FailureWords{});
}

void WindowInfoBox::ShowFailure(const std::string& text, const FailureWords& detail) {
    ++m_shown;
    // The operation's wait cursor would sit on the box; the user is asked to act here.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // The cause goes into the box's main text, beneath the message, so the user reads why without
    // unfolding anything; the details hold it with what is left where.
    // The component's messages are its values, in English; they are translated only where shown.
    MessageBoxSeam::warning(m_window, informationCaption(), QString::fromUtf8(_(cp1252ToUtf8(text)).c_str()),
                            QString::fromStdString(detail.joined()), QString::fromStdString(detail.cause));
    QApplication::restoreOverrideCursor();
}

void TMainForm::showAbout() {
    MessageBoxSeam::about(
        this, tr("About Tessel"),
        tr("<h3>Tessel %1</h3>"
           "<p>Locks single files with two password parts and two offset words. Encode replaces a file by a "
           "two-layer locked file; Decode gives back its exact bytes.</p>"
           "<p><b>What the protection is worth.</b> The fixed format Encode writes by default keeps a casual "
           "reader out; it is not strong encryption. Each layer's key enters the file only through two check "
           "bytes stored in its header, so someone who knows the format can open such a file without the key "
           "words. With <b>Strong</b> ticked, Encode writes the strong lock instead: the key comes from the four "
           "key words through a slow password hash (Argon2id), and the file is encrypted and authenticated "
           "(AES-256-GCM or XChaCha20-Poly1305), so it can't be read without the key words and any change is refused. "
           "It is "
           "only as strong as the key words: names, dates and common words are guessed. %3.</p>"
           "<p><b>Security</b> overwrites the input with zeros before it goes; on SSDs, copy-on-write file "
           "systems and synced folders old copies may remain.</p>"
           "<p>The manual: <tt>man tessel</tt> for this window, <tt>man tessel-cli</tt> for the command line%2. "
           "Hover over a field for a reminder of what it takes.</p>")
            .arg(QString::fromLatin1(kVersion).toHtmlEscaped(),
                 manualDirectory().isEmpty() ? QString() : tr(" (in %1)").arg(manualDirectory().toHtmlEscaped()),
                 sentenceStart(QString::fromStdString(reuseWarning())).toHtmlEscaped()));
}

} // namespace tessel
