// libquillory_gui.so: the Qt side of the window layer.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/gui_module.h"

namespace {

// QApplication keeps references to argc and argv, so both are statics. The first call creates the
// application, and later calls reuse it.
QApplication* Application() {
  static int argc = 1;
  static char name[] = "quillory";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);  // lives until exit
  return static_cast<QApplication*>(QApplication::instance());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int QuilloryGuiShowMessage(const char* text,
                                                                             int kind,
                                                                             int autoCloseMs) {
  Application();
  QMessageBox box;
  box.setWindowTitle(QStringLiteral("Quillory"));
  box.setText(QString::fromUtf8(text));
  if (kind == 1) {
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
  } else {
    box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
  }
  if (autoCloseMs > 0) {
    const int defaultAnswer = kind == 1 ? QMessageBox::No : QMessageBox::Ok;
    // The timer is parented to box, so it goes away if the box closes first; when it fires, it
    // ends exec with the default answer.
    QTimer::singleShot(autoCloseMs, &box, [&box, defaultAnswer] { box.done(defaultAnswer); });
  }
  int answer = box.exec();
  if (answer == QMessageBox::Yes) return 1;
  if (answer == QMessageBox::No) return 2;
  // Any other result, such as closing the window, counts as No for a Yes/No box and as OK
  // otherwise.
  return kind == 1 ? 2 : 0;
}
