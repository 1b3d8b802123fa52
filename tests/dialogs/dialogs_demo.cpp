// Shows one of the three dialogs for a while, filled as a user would have it (for screenshots):
//   dialogs_demo list [seconds]      the image list editor with three pictures, one previewed
//   dialogs_demo ready [seconds]     the stand-by settings on a camera (LUMORA2_VIRTUAL_CAMERAS)
//   dialogs_demo ready-error [s]     the stand-by settings with a rectangle out of range
//   dialogs_demo capture [seconds]   the capture mode dialog
// A third argument "en" shows the English set's texts.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <string>

#include "core/text_convert.h"
#include "dialogs/qt/capture_mode_setting_dlg.h"
#include "dialogs/qt/list_edit_dlg.h"
#include "dialogs/qt/ready_mode_setting_dlg.h"
#include "resources/resource_module.h"

namespace {

using namespace lumora;

class PrintingMessages final : public MessagePort {
 public:
  MessageAnswer Show(const MessageBox& box) override {
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
    return DefaultAnswer(box.buttons);
  }
};

// Answers Add with three pictures drawn here; everything else is cancelled.
class DemoFiles final : public FileChooserPort {
 public:
  std::vector<std::string> OpenFiles(const FileDialogRequest&) override {
    const QString folder = QDir::tempPath() + "/lumora_dialogs_demo";
    QDir().mkpath(folder);
    std::vector<std::string> paths;
    const QColor colours[] = {QColor(30, 110, 200), QColor(220, 120, 30), QColor(40, 160, 80)};
    const char* names[] = {"夕焼け.png", "港の風景.png", "試験画像 03.png"};
    for (int i = 0; i < 3; ++i) {
      QImage picture(320, 240, QImage::Format_RGB32);
      picture.fill(colours[i]);
      QPainter painter(&picture);
      painter.setBrush(Qt::white);
      painter.drawEllipse(QPoint(160, 120), 60 + 20 * i, 40 + 10 * i);
      painter.end();
      const QString path = folder + "/" + QString::fromUtf8(names[i]);
      picture.save(path, "PNG");
      paths.push_back(path.toStdString());
    }
    return paths;
  }
  std::optional<std::string> OpenFile(const FileDialogRequest&) override { return {}; }
  std::optional<std::string> SaveFile(const FileDialogRequest&) override { return {}; }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
    return {};
  }
};

void CloseAfter(int seconds) {
  QTimer::singleShot(seconds * 1000, [] {
    if (QWidget* shown = QApplication::activeModalWidget())
      shown->close();
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string which = argc > 1 ? argv[1] : "list";
  const int seconds = argc > 2 ? std::stoi(argv[2]) : 5;
  PrintingMessages messages;
  if (argc > 3 && std::string(argv[3]) == "en") {
    if (const int error = LoadResourceModule(LUMORA_ENGLISH_MODULE); error != 0) {
      std::fprintf(stderr, "no English set: error %d\n", error);
      return 1;
    }
  }
  CloseAfter(seconds);

  if (which == "list") {
    DemoFiles files;
    ListEditModel model(files, messages, TextLocale::kJapanese);
    CListEdit dialog(model);
    QTimer::singleShot(0, &dialog, [&dialog] {
      dialog.findChild<QPushButton*>(QString::number(CListEdit::kAdd))->click();
      dialog.findChild<QListWidget*>(QString::number(CListEdit::kList))
          ->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    });
    dialog.exec();
  } else if (which == "ready" || which == "ready-error") {
    ReadyModeSettingDlg dialog(messages);
    ParamInfo record = ParamInfo::Initial();
    record.board = 0;
    AppSettings settings;
    if (which == "ready") {
      record.type = SourceType::kCamera;
      SetFieldText(record.param_name, u"0");
      record.xlng = 640;
      record.ylng = 480;
    } else {
      record.type = SourceType::kImageList;
      SetFieldText(record.param_name, u"/home/user/画像リスト/検査用.lst");
      record.sx = 100;
      record.xlng = 2000;
      record.ylng = 1024;
    }
    dialog.Run(record, settings, true, nullptr);
  } else if (which == "capture") {
    CaptureModeValues values{1, 0, 5};
    RunCaptureModeDialog(values, messages, nullptr);
  } else {
    std::fprintf(stderr, "usage: dialogs_demo list|ready|ready-error|capture [seconds [en]]\n");
    return 2;
  }
  return 0;
}
