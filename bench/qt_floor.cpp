// The floor under the program's start: a minimal Qt Widgets program that opens a main
// window and runs its event loop.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow main;
  main.setWindowTitle(QStringLiteral("Tarnel"));
  main.show();
  return app.exec();
}
