#pragma once
// The batch mode's windows: the progress splash, the help window and the final
// message, and the choice between them and the console.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "reports/batch/batch_mode.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace tarnel {

// The help window: the help text in a scroll box and an OK button; it frees itself
// when closed.
class TCHForm : public QDialog {
  Q_OBJECT
 public:
  TCHForm(const std::string& caption, const std::string& ok, const std::string& text, QWidget* parent = nullptr);
  QScrollArea* ScrollBox() const { return scroll_; }
  QLabel* ST() const { return st_; }
  QPushButton* OKBtn() const { return ok_; }

 private:
  QScrollArea* scroll_;
  QLabel* st_;
  QPushButton* ok_;
};

class TQtBatchUi : public TBatchUi {
 public:
  TQtBatchUi();
  ~TQtBatchUi() override;
  void BeginProgress(const std::string& text) override;
  void Progress(int done, int total) override;
  void EndProgress() override;
  void ShowHelp(const std::string& caption, const std::string& ok, const std::string& text) override;
  void ShowFailure(const std::string& text) override;
  QWidget* Splash() const { return splash_.get(); }

 private:
  std::unique_ptr<QWidget> splash_;
  QProgressBar* bar_ = nullptr;
};

// The batch mode with its windows, or on the console when there is no display.
int RunBatchModeWithUi(const std::vector<std::string>& params, bool headless);

}  // namespace tarnel
