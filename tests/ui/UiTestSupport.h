// What the window's tests share: a main() on the application object that shows errors, and
// small helpers for files and the file list.
#pragma once

#include "FileBrowser.h"
#include "KeyConfirmation.h"
#include "MainUnit.h"
#include "MessageBoxSeam.h"
#include "StrongLockBox.h"
#include "TesselApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace tessel::test {

// Qt needs a platform and a private runtime directory; tests get the offscreen platform. What the
// window remembers goes to a settings folder of the test's own, never the user's.
inline void prepareEnvironment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo(QString::fromLocal8Bit(runtime)).isWritable()) {
        static QByteArray made = QDir::tempPath().toLocal8Bit() + "/tessel-ui-test.XXXXXX";
        if (::mkdtemp(made.data())) {
            qputenv("XDG_RUNTIME_DIR", made);
        }
    }
    static QTemporaryDir config(QDir::tempPath() + QStringLiteral("/tessel-ui-config.XXXXXX"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

/// The names the file list shows, top to bottom.
inline QStringList listedFiles(const TFileListBox* list) {
    QStringList names;
    const QFileSystemModel* model = list->fileModel();
    if (!model) {
        return names;
    }
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        names << model->fileName(model->index(row, 0, root));
    }
    return names;
}

/// A double click the way the platform delivers one: press, release, press, double click, release.
inline void doubleClick(QWidget* widget, QPoint at = {}) {
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

/// Shows the window on a fresh temporary directory, which becomes the current directory, with
/// nothing remembered; message boxes are recorded for the test instead of shown, and the key
/// words are confirmed as typed unless the test queues another answer.
inline void openWindow(std::unique_ptr<QTemporaryDir>& dir, std::unique_ptr<TMainForm>& form) {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(QDir::setCurrent(dir->path()));
    QSettings().clear();
    MessageBoxSeam::arm();
    KeyConfirmation::arm();
    form = std::make_unique<TMainForm>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

/// Closes the window and its directory; a message box the test did not take fails it.
inline void closeWindow(std::unique_ptr<QTemporaryDir>& dir, std::unique_ptr<TMainForm>& form) {
    form.reset();
    QDir::setCurrent(QDir::rootPath());
    dir.reset();
    const QList<MessageBoxSeam::Shown> unexpected = MessageBoxSeam::takeShown();
    MessageBoxSeam::disarm();
    KeyConfirmation::disarm();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.value(0).text));
}

/// No label, box or button text of the window is cut, and nothing of its own panel stands over a
/// label: not even another label, which a longer caption in another language could reach.
inline void verifyCaptionsWhole(const TMainForm& form) {
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        // The status and owner are elided, with the whole text in their tooltips.
        if (label->text().isEmpty() || label->parentWidget()->objectName() == QStringLiteral("Panel8")) {
            continue;
        }
        const QString name = label->objectName();
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(name));
        const QRect at = label->geometry();
        for (const QWidget* other : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != label && other->isVisible()) {
                QVERIFY2(!at.intersects(other->geometry()), qPrintable(name + " under " + other->objectName()));
            }
        }
    }
    for (const QAbstractButton* button : {static_cast<const QAbstractButton*>(form.SpeedButton1),
                                          static_cast<const QAbstractButton*>(form.SpeedButton2),
                                          static_cast<const QAbstractButton*>(form.StrongLock)}) {
        QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&')),
                 qPrintable(button->objectName()));
    }
}

/// The application's font at the 8 points the form was designed for, whatever the platform's
/// default: the form's design coordinates hold, and a test that wants another size sets it.
inline void useDesignFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
}

} // namespace tessel::test

#define TESSEL_UI_TEST_MAIN(TestClass)                                                                                 \
    int main(int argc, char** argv) {                                                                                  \
        tessel::test::prepareEnvironment();                                                                            \
        tessel::TesselApplication application(argc, argv);                                                             \
        tessel::test::useDesignFont();                                                                                 \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
