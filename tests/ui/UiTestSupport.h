// What the window's tests share: a main() on the application object that shows errors, and
// small helpers for files and the file list.
#pragma once

#include "FileBrowser.h"
#include "TesselApplication.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QStringList>
#include <QTest>

#include <cstdlib>

namespace tessel::test {

// Qt needs a platform and a private runtime directory; tests get the offscreen platform.
inline void prepareEnvironment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo(QString::fromLocal8Bit(runtime)).isWritable()) {
        static QByteArray made = QDir::tempPath().toLocal8Bit() + "/tessel-ui-test.XXXXXX";
        if (::mkdtemp(made.data()))
            qputenv("XDG_RUNTIME_DIR", made);
    }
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
    if (!model)
        return names;
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->fileName(model->index(row, 0, root));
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

} // namespace tessel::test

#define TESSEL_UI_TEST_MAIN(TestClass)                                                                                 \
    int main(int argc, char** argv) {                                                                                  \
        tessel::test::prepareEnvironment();                                                                            \
        tessel::TesselApplication application(argc, argv);                                                             \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
