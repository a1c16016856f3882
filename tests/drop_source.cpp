// A stand-in for a file manager in the real-window tests: a small window
// titled "drop source" that starts dragging the files named on its command
// line as soon as a mouse button goes down in it, the way a file manager
// offers them (copy, move or link). xdotool then moves the pointer and lets
// the button go; the program prints what the target did ("copy", "move",
// "link" or "ignore") and, like a file manager, stays: the target reads the
// dropped data from it only after the drag has ended here. It quits after
// half a minute, or when it is told to.
//   bootpane_drop_source FILE...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

class DropSource : public QWidget {
 public:
  explicit DropSource(QList<QUrl> urls) : urls_(std::move(urls)) {
    setWindowTitle(QStringLiteral("drop source"));
    resize(120, 80);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls(urls_);
    drag->setMimeData(data);
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    const char* name = done == Qt::CopyAction   ? "copy"
                       : done == Qt::MoveAction ? "move"
                       : done == Qt::LinkAction ? "link"
                                                : "ignore";
    QTextStream(stdout) << name << Qt::endl;
    QTimer::singleShot(30'000, qApp, &QApplication::quit);
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QList<QUrl> urls;
  for (const QString& path : QApplication::arguments().mid(1)) urls << QUrl::fromLocalFile(path);
  DropSource source(urls);
  source.move(0, 0);
  source.show();
  return QApplication::exec();
}
