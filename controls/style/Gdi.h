#pragma once
// Drawing with the rectangle rules the restyled look is measured in: a
// rectangle (left, top, right, bottom) covers the columns left .. right - 1
// and the rows top .. bottom - 1 (right and bottom are exclusive), and a
// line or polyline leaves out its last point. Every painter of the restyler
// draws through this one helper, so that no call site converts on its own
// to Qt's inclusive rectangles. Anti-aliasing is off: every pixel is exact.
#include <QColor>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <initializer_list>

namespace controls::style {

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  static Box of(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
  QRect rect() const { return QRect(left, top, right - left, bottom - top); }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool isEmpty() const { return right <= left || bottom <= top; }
  Box shrunk(int dx, int dy) const { return {left + dx, top + dy, right - dx, bottom - dy}; }
  Box shrunk(int d) const { return shrunk(d, d); }
  Box moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  bool contains(const QPoint& p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
};

class Gdi {
 public:
  explicit Gdi(QPainter& p);
  ~Gdi();
  Gdi(const Gdi&) = delete;
  Gdi& operator=(const Gdi&) = delete;

  QPainter& painter() { return p_; }

  void setPen(const QColor& c) { pen_ = c; }
  void setNoPen() { pen_ = QColor(); }
  void setBrush(const QColor& c) { brush_ = c; }
  void setClearBrush() { brush_ = QColor(); }
  QColor pen() const { return pen_; }
  QColor brush() const { return brush_; }

  void fill(const Box& b, const QColor& c);
  // The outline in the pen, the inside in the brush (each when set).
  void rectangle(const Box& b);
  // A rectangle with rounded corners; corner ellipses of 4 pixels and more
  // cut the corner pixel and its two neighbours, smaller ones only the
  // corner pixel.
  void roundRect(const Box& b, int ellipse);
  // A one-pixel 3D frame: top and left lines in `topLeft`, bottom and right
  // lines in `bottomRight` (which wins at the two shared corners).
  void frame3D(const Box& b, const QColor& topLeft, const QColor& bottomRight);
  void line(int x1, int y1, int x2, int y2);
  void polyline(std::initializer_list<QPoint> points);
  void pixel(int x, int y, const QColor& c);
  // The dotted focus rectangle, drawn inverting the pixels under it.
  void focusRect(const Box& b);

 private:
  void hline(int x1, int x2, int y, const QColor& c);  // x1..x2 inclusive
  void vline(int x, int y1, int y2, const QColor& c);  // y1..y2 inclusive

  QPainter& p_;
  QColor pen_;
  QColor brush_;
};

}  // namespace controls::style
