// One Qt Widgets window titled "Quarvel", shown and left idle: what any Qt program pays.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Quarvel"));
  window.resize(246, 270);
  window.show();
  return QApplication::exec();
}
