#pragma once
// The image-list data module: the pictures the windows put on their buttons,
// by list and index. Every picture is drawn by this program (QPainter, no
// external artwork).
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

namespace app {

// A list of pictures of one size. Its pictures may be drawn on its first
// use (setFill), so that the start-up draws none of them.
class TImageList {
 public:
  TImageList(QString name, QSize size) : name_(std::move(name)), size_(size) {}

  const QString& name() const { return name_; }
  QSize size() const { return size_; }
  int count() const {
    drawOnce();
    return int(images_.size());
  }
  // The picture at index; a null image outside the list.
  QImage image(int index) const;
  // The picture as an icon (needs the GUI application); an empty icon
  // outside the list.
  QIcon icon(int index) const;

  void add(const QImage& image) { images_.push_back(image); }
  // `fill` adds the list's pictures when the list is first read.
  void setFill(std::function<void(TImageList&)> fill) { fill_ = std::move(fill); }

 private:
  void drawOnce() const {
    if (!fill_) return;
    auto fill = std::move(fill_);
    fill_ = nullptr;
    fill(const_cast<TImageList&>(*this));
  }
  QString name_;
  QSize size_;
  QList<QImage> images_;
  mutable std::function<void(TImageList&)> fill_;
};

class TDMImg : public QObject {
  Q_OBJECT
 public:
  explicit TDMImg(QObject* owner = nullptr);
  ~TDMImg() override;

  TImageList Img16x16{QStringLiteral("Img16x16"), {16, 16}};                  // 76; 15 = search
  TImageList ImgImpressao{QStringLiteral("ImgImpressao"), {24, 24}};          // 6
  TImageList ImgCadastro32x32{QStringLiteral("ImgCadastro32x32"), {32, 32}};  // 39; 0 insert, 2 edit, 4 delete
  TImageList Img24x24{QStringLiteral("Img24x24"), {24, 24}};                  // 18
  TImageList ImgCadastro26x26{QStringLiteral("ImgCadastro26x26"), {24, 24}};  // 20; 0 confirm, 2 cancel (+1 greyed)
  TImageList ImgGeral32x32{QStringLiteral("ImgGeral32x32"), {32, 32}};        // 102
  TImageList ImgGeral26x26{QStringLiteral("ImgGeral26x26"), {24, 24}};        // 142; 2 = back
  TImageList ImgGeral48x48{QStringLiteral("ImgGeral48x48"), {48, 48}};        // 2
  TImageList imgTCE{QStringLiteral("imgTCE"), {32, 32}};                      // 3; 0 generate, 1 cancel
  TImageList ImgPopMenu{QStringLiteral("ImgPopMenu"), {16, 16}};              // 2
  TImageList ImgBan16{QStringLiteral("ImgBan16"), {16, 16}};                  // 27
  TImageList ImgPneu26x26{QStringLiteral("ImgPneu26x26"), {26, 26}};          // 6
  TImageList IMG{QStringLiteral("IMG"), {16, 16}};                            // empty

  // Every list, in the order above.
  QList<const TImageList*> lists() const;
};

}  // namespace app
