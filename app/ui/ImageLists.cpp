/*
 * Draws every picture of the module's image lists in code, without reading image files: each
 * pictogram is painted with QPainter on a unit square that is scaled to the list's picture size.
 * TDMImg's constructor does not draw anything itself. It registers one fill routine per list with
 * setFill, and that routine runs when the list is first read. The fill routines build their lists
 * from Pinta, which paints one figure, from Esmaecida, which makes a greyed copy, and from two
 * helpers. Preenche pads a list with generic figures, and PreenchePares adds pictures in normal
 * and greyed pairs. For the generic figures, the choice of figure and colour depends only on the
 * picture's index and a per-list seed, so the same list is drawn the same way on every run.
 */
#include "app/ui/ImageLists.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>

namespace app {


// Any index outside 0..count()-1, including a negative one, gives a null QImage, so at() is never
// reached with a bad index.
QImage TImageList::image(int index) const {
  if (index < 0 || index >= count()) return QImage();  // count() draws the list
  return images_.at(index);
}

// Builds a new pixmap and icon from the stored image on each call; an out-of-range index gives an
// empty QIcon.
QIcon TImageList::icon(int index) const {
  if (index < 0 || index >= count()) return QIcon();
  return QIcon(QPixmap::fromImage(images_.at(index)));
}

namespace {

// The pictograms, drawn on a unit square (0..1 in both directions).
enum class Figura {
  Mais, Lapis, Xis, Visto, SetaEsquerda, SetaDireita, SetaCima, SetaBaixo, Lupa, Pasta, Documento, Disquete,
  Impressora, Engrenagem, Pare, Tocar, Relogio, Pessoa, Casa, Estrela, Calendario, Cadeado, Lixeira, Grafico,
  Chave, Atualizar, Pneu, Bandeira, GerarArquivo, Reticencias,
};
// This is 26, because Mais..Atualizar come first in the enum. Pneu, Bandeira, GerarArquivo and
// Reticencias are placed after Atualizar, so the generic formulas never pick them and they appear
// only where a list names them. Adding a figure before Atualizar would change every generic list.
constexpr int kFigurasGenericas = int(Figura::Atualizar) + 1;  // those the plain lists cycle through

// Eight colours, always indexed modulo std::size(kPaleta).
const QColor kPaleta[] = {
    QColor(0, 128, 128),  QColor(30, 110, 200), QColor(40, 150, 60),  QColor(200, 120, 20),
    QColor(170, 40, 40),  QColor(110, 60, 160), QColor(90, 90, 90),   QColor(0, 100, 160),
};

// The width is in unit-square coordinates, so it grows with the image size. For example, 0.18 on a
// 16x16 list is about 2.9 pixels.
QPen Traco(const QColor& cor, double largura) {
  QPen pen(cor, largura);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Expects a painter that is already scaled to the unit square, as Pinta sets it up. escura and
// clara are shades of the given colour used for outlines and fills. The brush is reset first so
// that outline-only figures never pick up a fill.
void Desenha(QPainter& p, Figura f, const QColor& cor) {
  const QColor escura = cor.darker(150);
  const QColor clara = cor.lighter(160);
  p.setBrush(Qt::NoBrush);
  switch (f) {
    case Figura::Mais:
      p.setPen(Traco(cor, 0.18));
      p.drawLine(QPointF(0.5, 0.18), QPointF(0.5, 0.82));
      p.drawLine(QPointF(0.18, 0.5), QPointF(0.82, 0.5));
      break;
    case Figura::Lapis: {
      p.setPen(Traco(escura, 0.05));
      p.setBrush(cor);
      p.drawPolygon(QPolygonF({{0.22, 0.66}, {0.66, 0.22}, {0.78, 0.34}, {0.34, 0.78}}));
      p.setBrush(QColor(240, 210, 150));
      p.drawPolygon(QPolygonF({{0.22, 0.66}, {0.34, 0.78}, {0.14, 0.86}}));
      break;
    }
    case Figura::Xis:
      p.setPen(Traco(cor, 0.18));
      p.drawLine(QPointF(0.22, 0.22), QPointF(0.78, 0.78));
      p.drawLine(QPointF(0.78, 0.22), QPointF(0.22, 0.78));
      break;
    case Figura::Visto:
      p.setPen(Traco(cor, 0.17));
      p.drawPolyline(QPolygonF({{0.16, 0.52}, {0.4, 0.76}, {0.84, 0.26}}));
      break;
    case Figura::SetaEsquerda:
    case Figura::SetaDireita:
    case Figura::SetaCima:
    case Figura::SetaBaixo: {
      // The transform is saved and restored so the rotation does not leak into later drawing. The
      // arrow is drawn pointing right, then rotated about the centre; with y pointing down, 90
      // degrees turns it to face down and 270 to face up.
      p.save();
      p.translate(0.5, 0.5);
      p.rotate(f == Figura::SetaEsquerda ? 180 : f == Figura::SetaCima ? 270 : f == Figura::SetaBaixo ? 90 : 0);
      p.translate(-0.5, -0.5);
      p.setPen(Traco(escura, 0.04));
      p.setBrush(cor);
      p.drawPolygon(QPolygonF({{0.14, 0.38}, {0.52, 0.38}, {0.52, 0.18}, {0.86, 0.5}, {0.52, 0.82}, {0.52, 0.62},
                               {0.14, 0.62}}));
      p.restore();
      break;
    }
    case Figura::Lupa:
      p.setPen(Traco(escura, 0.14));
      p.drawLine(QPointF(0.6, 0.6), QPointF(0.86, 0.86));
      p.setPen(Traco(cor, 0.1));
      p.setBrush(clara);
      p.drawEllipse(QPointF(0.42, 0.42), 0.26, 0.26);
      break;
    case Figura::Pasta:
      p.setPen(Traco(escura, 0.04));
      p.setBrush(QColor(230, 190, 80));
      p.drawPolygon(QPolygonF({{0.1, 0.26}, {0.4, 0.26}, {0.48, 0.34}, {0.9, 0.34}, {0.9, 0.8}, {0.1, 0.8}}));
      p.setBrush(QColor(245, 215, 120));
      p.drawPolygon(QPolygonF({{0.1, 0.8}, {0.2, 0.46}, {0.98, 0.46}, {0.9, 0.8}}));
      break;
    case Figura::Documento:
    // GerarArquivo is the document figure with a green right-pointing arrow drawn over its
    // lower-right corner.
    case Figura::GerarArquivo: {
      p.setPen(Traco(QColor(90, 90, 90), 0.04));
      p.setBrush(Qt::white);
      p.drawPolygon(QPolygonF({{0.2, 0.1}, {0.62, 0.1}, {0.8, 0.28}, {0.8, 0.9}, {0.2, 0.9}}));
      p.setPen(Traco(cor, 0.05));
      for (double y : {0.42, 0.56, 0.7}) p.drawLine(QPointF(0.3, y), QPointF(0.7, y));
      if (f == Figura::GerarArquivo) {
        p.setPen(Traco(QColor(20, 120, 40), 0.04));
        p.setBrush(QColor(40, 170, 70));
        p.drawPolygon(QPolygonF({{0.5, 0.62}, {0.72, 0.62}, {0.72, 0.5}, {0.96, 0.74}, {0.72, 0.98}, {0.72, 0.86},
                                 {0.5, 0.86}}));
      }
      break;
    }
    case Figura::Disquete:
      p.setPen(Traco(escura, 0.04));
      p.setBrush(cor);
      p.drawRoundedRect(QRectF(0.14, 0.14, 0.72, 0.72), 0.06, 0.06);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(0.28, 0.14, 0.44, 0.26));
      p.setBrush(clara);
      p.drawRect(QRectF(0.3, 0.56, 0.4, 0.3));
      break;
    case Figura::Impressora:
      p.setPen(Traco(QColor(70, 70, 70), 0.04));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(0.28, 0.12, 0.44, 0.3));
      p.setBrush(cor);
      p.drawRoundedRect(QRectF(0.1, 0.38, 0.8, 0.34), 0.06, 0.06);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(0.28, 0.6, 0.44, 0.28));
      break;
    case Figura::Engrenagem: {
      p.setPen(Traco(escura, 0.04));
      p.setBrush(cor);
      QPolygonF dentes;
      // Sixteen vertices, one every pi/8, alternating between radius 0.42 and radius 0.3, which
      // gives eight teeth.
      for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        const double r = (i % 2) ? 0.3 : 0.42;
        dentes << QPointF(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
      }
      p.drawPolygon(dentes);
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(0.5, 0.5), 0.12, 0.12);
      break;
    }
    case Figura::Pare: {
      p.setPen(Traco(QColor(120, 0, 0), 0.04));
      p.setBrush(QColor(210, 30, 30));
      QPolygonF octogono;
      for (int i = 0; i < 8; ++i) {
        // Starting at pi/8 and stepping by pi/4 makes the octagon's edges horizontal and vertical.
        const double a = M_PI / 8 + i * M_PI / 4;
        octogono << QPointF(0.5 + 0.42 * std::cos(a), 0.5 + 0.42 * std::sin(a));
      }
      p.drawPolygon(octogono);
      p.setPen(Traco(Qt::white, 0.1));
      p.drawLine(QPointF(0.3, 0.5), QPointF(0.7, 0.5));
      break;
    }
    case Figura::Tocar:
      p.setPen(Traco(escura, 0.04));
      p.setBrush(cor);
      p.drawPolygon(QPolygonF({{0.28, 0.16}, {0.84, 0.5}, {0.28, 0.84}}));
      break;
    case Figura::Relogio:
      p.setPen(Traco(escura, 0.06));
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(0.5, 0.5), 0.38, 0.38);
      p.setPen(Traco(cor, 0.07));
      p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, 0.24));
      p.drawLine(QPointF(0.5, 0.5), QPointF(0.7, 0.6));
      break;
    case Figura::Pessoa:
      p.setPen(Qt::NoPen);
      p.setBrush(cor);
      p.drawEllipse(QPointF(0.5, 0.3), 0.16, 0.16);
      // Qt measures angles in sixteenths of a degree. The chord from 0 to 180 degrees is the upper
      // half of the ellipse and forms the shoulders.
      p.drawChord(QRectF(0.2, 0.5, 0.6, 0.7), 0, 180 * 16);
      break;
    case Figura::Casa:
      p.setPen(Traco(escura, 0.04));
      p.setBrush(clara);
      p.drawRect(QRectF(0.22, 0.46, 0.56, 0.4));
      p.setBrush(cor);
      p.drawPolygon(QPolygonF({{0.1, 0.5}, {0.5, 0.14}, {0.9, 0.5}}));
      break;
    case Figura::Estrela: {
      p.setPen(Traco(escura, 0.04));
      p.setBrush(QColor(240, 200, 40));
      QPolygonF estrela;
      for (int i = 0; i < 10; ++i) {
        // Starting at -pi/2 puts the first point at the top. Ten points alternate between radius
        // 0.42 and radius 0.18, and the centre at y 0.54 lowers the star slightly.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = (i % 2) ? 0.18 : 0.42;
        estrela << QPointF(0.5 + r * std::cos(a), 0.54 + r * std::sin(a));
      }
      p.drawPolygon(estrela);
      break;
    }
    case Figura::Calendario:
      p.setPen(Traco(QColor(80, 80, 80), 0.04));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(0.14, 0.18, 0.72, 0.68));
      p.setBrush(cor);
      p.drawRect(QRectF(0.14, 0.18, 0.72, 0.18));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(120, 120, 120));
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) p.drawRect(QRectF(0.2 + c * 0.16, 0.44 + r * 0.13, 0.09, 0.08));
      break;
    case Figura::Cadeado:
      p.setPen(Traco(QColor(100, 100, 100), 0.09));
      p.drawArc(QRectF(0.3, 0.12, 0.4, 0.44), 0, 180 * 16);
      p.drawLine(QPointF(0.3, 0.34), QPointF(0.3, 0.46));
      p.drawLine(QPointF(0.7, 0.34), QPointF(0.7, 0.46));
      p.setPen(Traco(escura, 0.04));
      p.setBrush(cor);
      p.drawRoundedRect(QRectF(0.2, 0.44, 0.6, 0.44), 0.06, 0.06);
      break;
    case Figura::Lixeira:
      p.setPen(Traco(escura, 0.05));
      p.setBrush(clara);
      p.drawPolygon(QPolygonF({{0.24, 0.3}, {0.76, 0.3}, {0.7, 0.9}, {0.3, 0.9}}));
      p.drawLine(QPointF(0.14, 0.24), QPointF(0.86, 0.24));
      p.drawLine(QPointF(0.4, 0.14), QPointF(0.6, 0.14));
      break;
    case Figura::Grafico:
      p.setPen(Traco(QColor(60, 60, 60), 0.05));
      p.drawPolyline(QPolygonF({{0.12, 0.12}, {0.12, 0.88}, {0.9, 0.88}}));
      p.setPen(Qt::NoPen);
      p.setBrush(cor);
      p.drawRect(QRectF(0.22, 0.52, 0.14, 0.32));
      p.drawRect(QRectF(0.44, 0.3, 0.14, 0.54));
      p.drawRect(QRectF(0.66, 0.42, 0.14, 0.42));
      break;
    case Figura::Chave:
      p.setPen(Traco(cor, 0.09));
      p.drawEllipse(QPointF(0.32, 0.5), 0.16, 0.16);
      p.drawLine(QPointF(0.48, 0.5), QPointF(0.88, 0.5));
      p.drawLine(QPointF(0.78, 0.5), QPointF(0.78, 0.66));
      p.drawLine(QPointF(0.66, 0.5), QPointF(0.66, 0.62));
      break;
    case Figura::Atualizar: {
      p.setPen(Traco(cor, 0.1));
      // The arc starts at 30 degrees and sweeps 280 degrees, leaving an 80-degree gap at the upper
      // right where the arrowhead is drawn.
      p.drawArc(QRectF(0.2, 0.2, 0.6, 0.6), 30 * 16, 280 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(cor);
      p.drawPolygon(QPolygonF({{0.62, 0.12}, {0.9, 0.3}, {0.6, 0.42}}));
      break;
    }
    case Figura::Pneu:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(40, 40, 40));
      p.drawEllipse(QPointF(0.5, 0.5), 0.44, 0.44);
      p.setBrush(QColor(180, 180, 190));
      p.drawEllipse(QPointF(0.5, 0.5), 0.22, 0.22);
      p.setBrush(cor);
      p.drawEllipse(QPointF(0.5, 0.5), 0.07, 0.07);
      break;
    case Figura::Bandeira:
      p.setPen(Traco(QColor(90, 60, 30), 0.06));
      p.drawLine(QPointF(0.14, 0.1), QPointF(0.14, 0.92));
      p.setPen(Qt::NoPen);
      p.setBrush(cor);
      p.drawRect(QRectF(0.17, 0.14, 0.7, 0.22));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(0.17, 0.36, 0.7, 0.1));
      p.setBrush(clara);
      p.drawRect(QRectF(0.17, 0.46, 0.7, 0.14));
      break;
    case Figura::Reticencias:
      p.setPen(Qt::NoPen);
      p.setBrush(cor);
      for (double x : {0.22, 0.5, 0.78}) p.drawEllipse(QPointF(x, 0.6), 0.08, 0.08);
      break;
  }
}

// The image starts fully transparent. Scaling by width and height maps the unit square onto the
// whole image, so a non-square size would stretch the figure. end() finishes the painting before
// the image is returned.
QImage Pinta(QSize tamanho, Figura f, const QColor& cor) {
  QImage img(tamanho, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(tamanho.width(), tamanho.height());
  Desenha(p, f, cor);
  p.end();
  return img;
}

// The greyed ("disabled") form of a picture.
QImage Esmaecida(const QImage& origem) {
  // The image is converted to non-premultiplied ARGB so each pixel's colour can be read and
  // rewritten directly.
  QImage img = origem.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* linha = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = linha[x];
      // Maps grey 0..255 to 96..223 and keeps two thirds of the alpha. For example, opaque pure
      // red has qGray 87, so it becomes grey 139 with alpha 170.
      const int g = 96 + qGray(c) / 2;
      linha[x] = qRgba(g, g, g, qAlpha(c) * 2 / 3);
    }
  }
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Fills a list up to `total` pictures: the ones given first, then pictograms
// that vary with the index.
void Preenche(TImageList& lista, int total, const QList<QImage>& primeiras, int semente) {
  // The given pictures are always appended, whatever the total. The loop then continues from the
  // current count, so a second call with a larger total extends the list, and a total already
  // reached adds nothing.
  for (const QImage& i : primeiras) lista.add(i);
  for (int i = lista.count(); i < total; ++i) {
    // For example, at index 3 with seed 1, the figure is (21+1)%26 = 22, Lixeira, and the colour
    // is kPaleta[4], (170,40,40).
    const Figura f = Figura((i * 7 + semente) % kFigurasGenericas);
    lista.add(Pinta(lista.size(), f, kPaleta[(i + semente) % std::size(kPaleta)]));
  }
}

// A list of button pictures in pairs: each picture followed by its greyed form.
void PreenchePares(TImageList& lista, int total, const QList<QPair<Figura, QColor>>& primeiras, int semente) {
  // Here i counts pairs, not pictures. The given pairs occupy indices 0, 2, 4..., and each one's
  // greyed form follows it.
  int i = 0;
  for (; lista.count() < total; ++i) {
    const auto [f, cor] = i < primeiras.size()
                              ? primeiras.at(i)
                              : qMakePair(Figura((i * 5 + semente) % kFigurasGenericas),
                                          kPaleta[(i + semente) % std::size(kPaleta)]);
    const QImage img = Pinta(lista.size(), f, cor);
    lista.add(img);
    // With an odd total, the last picture gets no greyed twin. For example, 39 gives 19 full pairs
    // and then one lone picture at index 38.
    if (lista.count() < total) lista.add(Esmaecida(img));
  }
}

}  // namespace

TDMImg::TDMImg(QObject* owner) : QObject(owner) {
  setObjectName(QStringLiteral("DMImg"));
  // Each list is drawn when it is first read.
  static const QColor verde(30, 150, 60), vermelho(200, 40, 40), azul(30, 100, 190), teal(0, 128, 128);

  // The first call fills indices 0..14 and the magnifier is placed at 15. The second call resumes
  // at 16 with the same seed, so from index 16 on, the generic pictures follow the same formula as
  // if there had been no insert.
  Img16x16.setFill([](TImageList& l) {
    Preenche(l, 15, {}, 1);
    l.add(Pinta(l.size(), Figura::Lupa, azul));  // 15: search / browse
    Preenche(l, 76, {}, 1);
  });
  ImgImpressao.setFill([](TImageList& l) {
    // The three given pictures are indices 0..2; indices 3..5 are generic pictures with seed 2.
    Preenche(l, 6,
             {Pinta(l.size(), Figura::Impressora, teal), Pinta(l.size(), Figura::Impressora, azul),
              Pinta(l.size(), Figura::Documento, teal)},
             2);
  });
  ImgCadastro32x32.setFill([](TImageList& l) {
    // Adds, cross and bin pictures with their greyed forms fill indices 0..5; the rest are generic
    // pairs up to 39 pictures.
    PreenchePares(l, 39, {{Figura::Mais, verde}, {Figura::Lapis, azul}, {Figura::Lixeira, vermelho}}, 3);
  });
  Img24x24.setFill([](TImageList& l) { Preenche(l, 18, {}, 4); });
  ImgCadastro26x26.setFill(
      [](TImageList& l) { PreenchePares(l, 20, {{Figura::Visto, verde}, {Figura::Xis, vermelho}}, 5); });
  ImgGeral32x32.setFill([](TImageList& l) { Preenche(l, 102, {}, 6); });
  ImgGeral26x26.setFill([](TImageList& l) {
    Preenche(l, 142,
             {Pinta(l.size(), Figura::Visto, verde), Pinta(l.size(), Figura::Xis, vermelho),
              Pinta(l.size(), Figura::SetaEsquerda, azul)},  // 2: back
             7);
  });
  // Index 0 is the file-generation picture and index 1 is generic, with seed 8.
  ImgGeral48x48.setFill([](TImageList& l) { Preenche(l, 2, {Pinta(l.size(), Figura::GerarArquivo, teal)}, 8); });
  imgTCE.setFill([](TImageList& l) {
    // Exactly three pictures, with no generic padding.
    l.add(Pinta(l.size(), Figura::GerarArquivo, teal));  // 0: generate the files
    l.add(Pinta(l.size(), Figura::Pare, vermelho));      // 1: cancel
    l.add(Pinta(l.size(), Figura::Visto, verde));
  });
  // Index 0 is the ellipsis and index 1 is generic, with seed 9.
  ImgPopMenu.setFill([](TImageList& l) { Preenche(l, 2, {Pinta(l.size(), Figura::Reticencias, teal)}, 9); });
  ImgBan16.setFill([](TImageList& l) {
    // The flag colours cycle through the palette every eight flags. Each round is lightened
    // further: factor 100, which leaves the colour unchanged, for flags 0..7, then 112, 124 and
    // 136 for flags 24..26.
    for (int i = 0; i < 27; ++i)
      l.add(Pinta(l.size(), Figura::Bandeira, kPaleta[i % std::size(kPaleta)].lighter(100 + 12 * (i / 8))));
  });
  ImgPneu26x26.setFill([](TImageList& l) {
    // Six tyres that differ only in the colour of the hub, taken from the first six palette
    // colours.
    for (int i = 0; i < 6; ++i) l.add(Pinta(l.size(), Figura::Pneu, kPaleta[i]));
  });
}

TDMImg::~TDMImg() = default;

// Returns only pointers, in a fixed order of thirteen lists; reading them through these pointers
// is what triggers each list's fill.
QList<const TImageList*> TDMImg::lists() const {
  return {&Img16x16,      &ImgImpressao,  &ImgCadastro32x32, &Img24x24,      &ImgCadastro26x26,
          &ImgGeral32x32, &ImgGeral26x26, &ImgGeral48x48,    &imgTCE,        &ImgPopMenu,
          &ImgBan16,      &ImgPneu26x26,  &IMG};
}

}  // namespace app
