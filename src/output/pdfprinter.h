// The graphic PDF writer: a caller creates it, sets it up, draws page by page (text, cells,
// lines, shapes, JPEG images, links, bookmarks) and closes it; it writes a PDF 1.3 file.
//
// Coordinates are in the caller's unit (centimetre unless PDFSetUnit says otherwise), from the
// top-left corner, y downwards. Invalid arguments show a message box (in French, as the
// writer always has) and go on with the default the message names.
#pragma once

#include "output/pdfafm.h"

#include <QByteArray>
#include <QFile>
#include <memory>
#include <optional>
#include <utility>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class PDFPrinter {
public:
    PDFPrinter();
    ~PDFPrinter();
    PDFPrinter(const PDFPrinter&) = delete;
    PDFPrinter& operator=(const PDFPrinter&) = delete;

    // --- set-up ---
    void PDFInit();
    void PDFPathConfiguration(const QString& path);
    void PDFLoadAfm(const QString& folder);
    void PDFFileName(const QString& path);
    QString PDFGetFileName() const;
    void PDFTitle(const QString& text);
    void PDFAuthor(const QString& text);
    void PDFSubject(const QString& text);
    void PDFKeywords(const QString& text);
    void PDFCreator(const QString& text);
    void PDFProducer(const QString& text);
    // 0 point, 1 millimetre, 2 centimetre.
    void PDFSetUnit(long unit);
    QString PDFGetUnit() const;
    // A code 0..4 (A4, A3, A5, Letter, Legal) or a list of two numbers (width, height in points).
    void PDFFormatPage(const QVariant& format);
    // 1 portrait, 0 landscape.
    void PDFOrientation(long orientation);
    void PDFPageWidth(double points);
    void PDFPageHeight(double points);
    double PDFGetPageWidth() const;
    double PDFGetPageHeight() const;
    void PDFSetLeftMargin(double value);
    void PDFSetTopMargin(double value);
    void PDFSetRightMargin(double value);
    void PDFSetBottomMargin(double value);
    void PDFSetCellMargin(double value);
    double PDFGetLeftMargin() const;
    double PDFGetTopMargin() const;
    double PDFGetRightMargin() const;
    double PDFGetBottomMargin() const;
    double PDFGetCellMargin() const;
    void PDFSetMargins(int left, int top, int right = -1, int bottom = -1);
    int PDFGetX() const;
    int PDFGetY() const;
    int PDFPageNumber() const;
    int PDFNbPage() const;
    void PDFSetZoomMode(long mode);
    long PDFGetZoomMode() const;
    void PDFSetLayoutMode(long mode);
    long PDFGetLayoutMode() const;
    void PDFSetViewerPreferences(long digits);
    void PDFUseThumbs(bool flag);
    void PDFUseOutlines(bool flag);
    void PDFConfirm(bool flag);
    void PDFView(bool flag);
    void PDFFiligran(const QString& text);

    // --- document and pages ---
    void PDFBeginDoc();
    void PDFEndPage();
    void PDFNewPage();
    // False when the file could not be written completely: the failure was shown and the
    // partial file removed (nothing is confirmed or opened then).
    bool PDFEndDoc();
    void PDFSetBookmark(const QString& title, int level, double y = -1);
    // Width in points; an empty font means the current one.
    double PDFGetStringWidth(const QString& text, const QString& font, int size);

    // --- colours, lines and shapes ---
    // 0 solid, 1 dashed, 2 dash-dot, 3 dash-dot-dot.
    void PDFSetLineStyle(long style);
    void PDFSetLineWidth(double width);
    // 0 border, 1 fill, 2 fill and border.
    void PDFSetDrawMode(long mode);
    // A colour is a list of three numbers 0..255, a text "#RRGGBB", or a number 0xRRGGBB.
    void PDFSetTextColor(const QVariant& colour);
    void PDFSetLineColor(const QVariant& colour);
    void PDFSetDrawColor(const QVariant& colour);
    // The operator line of the colour (for example "1.000 0.502 0.000 rg").
    QString PDFGetTextColor() const;
    QString PDFGetLineColor() const;
    QString PDFGetDrawColor() const;
    void PDFDrawLine(double x1, double y1, double x2, double y2);
    void PDFDrawLineHor(double x, double y, double length);
    void PDFDrawLineVer(double x, double y, double length);
    // link: a URL text ("" for none).
    void PDFDrawRectangle(double x, double y, double w, double h, const QVariant& link = QString());
    void PDFDrawEllipse(double x, double y, double w, double h, const QVariant& link = QString());
    // x1, y1, x2, y2, ...
    void PDFDrawPolygon(const QList<double>& points);

    // --- fonts, text, cells and links ---
    // code 0 Helvetica, 1 Courier, 2 Times, 3 Symbol, 4 ZapfDingbats; style digits:
    // 1 italic, 2 bold, 3 underline.
    void PDFSetFont(long code, int size, long style);
    void PDFTextOut(const QString& text, double x = 0, double y = 0);
    void PDFSetRotation(double degrees);
    double PDFTextHeight() const;
    // 0 centre, 1 left, 2 right, 3 justified.
    void PDFSetAlignement(long code);
    QString PDFGetAlignement() const;
    // 0 none, 1 frame, 2 top, 3 bottom, 4 left, 5 right, or digits combining 2..5.
    void PDFSetBorder(long code);
    void PDFSetFill(bool flag);
    void PDFCell(const QString& text, double x, double y, double w, double h,
                 const QVariant& unused = QVariant());
    void PDFLink(double x, double y, const QString& text, const QString& url);

    // --- JPEG images ---
    double PDFImageWidth(const QString& file);
    double PDFImageHeight(const QString& file);
    void PDFImage(const QString& file, double x, double y, double w = 0, double h = 0,
                  const QVariant& link = QString());

private:
    struct Format {
        double width = 0;
        double height = 0;
        QString orientation;
        bool set = false;
    };
    struct Bookmark {
        QString title;
        int level = 0;
        double y = 0;
        int page = 1;
        int parent = -1, prev = -1, next = -1, first = -1, last = -1;
    };
    struct Link {
        double x, y, w, h;
        QByteArray url;
    };
    struct Image {
        long width = 0;
        long height = 0;
        QString colourSpace;
        long bits = 0;
        QString densityUnit;
        QByteArray data;
    };
    enum class Shape { None, Rectangle, Ellipse, Cell };

    // state helpers
    Format& currentFormat();
    const Format& currentFormat() const;
    double pageHeight() const;
    void message(const QString& title, const QString& first, const QString& value,
                 const QString& second);
    QByteArray colourOperator(const QVariant& colour, const char* suffix);

    // content
    void line(const QByteArray& text);
    QByteArray num(double v, int decimals = 2) const;

    // fonts
    QString effectiveFont() const;
    int fontResource();
    const afm::FontMetrics* metricsFor(const QString& font);
    double widthOf(const QByteArray& ansiText, const QString& font, int size);
    QByteArray underlineLine(const QByteArray& raw, double x, double y, bool cell, double dx,
                             double baseline);

    // drawing helpers
    void drawModeColours();
    QByteArray paintOperator(bool curve) const;
    void lineColourToDraw();
    void attachLink(const QVariant& link, Shape kind, bool image, double x, double y);
    void addLinkAnnotation(double x, double y, double w, double h, const QByteArray& url);
    void cellLine(const QByteArray& raw, double x, double y, double w, double h,
                  const QString& border);
    void drawWatermark();

    // images
    bool checkImageName(const QString& file);
    bool readJpegInfo(const QString& file, Image& out);

    // file assembly
    void write(const QByteArray& objectText);
    void beginObject(QByteArray& buf, int number);
    void endObject(QByteArray& buf);
    void beginPageStream();
    void endPageStream();
    void putFonts();
    void putPagesTree();
    void putResources();
    void putImages();
    void putPages();
    void putOutlines();
    void putCatalog();
    void putXref();
    void fail(const QString& error);
    void dropTemp();  // the unfinished temporary file goes

    // settings
    QString m_fontsFolder;
    QStringList m_fontList;
    QString m_path;
    // The document is written under a hidden temporary name beside the target and renamed
    // over it when complete: a viewer never opens half a file, and a name someone else put
    // in a shared folder (a link to another file) is replaced, not written through.
    std::unique_ptr<QFile> m_file;
    QString m_target;
    QString m_openError;
    double m_k = 72.0 / 2.54;
    std::vector<Format> m_formats;  // entry i at index i - 1
    int m_formatIndex = 1;
    int m_lMargin = 1, m_tMargin = 1, m_rMargin = 1, m_bMargin = 1, m_cMargin = 3;
    double m_x = 1, m_y = 1;
    double m_lineWidth = 0.567;
    QByteArray m_dash;
    QString m_drawMode;
    QByteArray m_textColor, m_lineColor, m_drawColor;
    QString m_fontFamily, m_baseFont;
    int m_fontSize = 0;
    bool m_underline = false, m_italic = false, m_bold = false;
    double m_rotation = 0;
    QString m_align;
    QString m_border;
    bool m_fill = false;
    double m_wordSpacing = 0;
    long m_zoom = 0, m_layout = 0, m_viewerPrefs = 0;
    bool m_prefsSet = false, m_thumbs = false, m_outlines = false;
    bool m_confirm = false, m_view = false;
    bool m_watermark = false;
    QString m_watermarkText;
    QString m_title, m_author, m_subject, m_keywords, m_creator, m_producer;

    // document
    int m_pageCount = 0;
    int m_pageLinks = 0;
    int m_nbPage = 0;
    bool m_docOpen = false;
    std::vector<Bookmark> m_bookmarks;
    std::vector<std::vector<Link>> m_links;  // by page
    std::vector<Image> m_images;
    Shape m_shape = Shape::None;
    QByteArray m_shapeText;
    double m_rectBoxWidth = 0;
    bool m_imageFlag = false;
    double m_imageW = 0, m_imageH = 0;

    // metrics
    QHash<QString, afm::FontMetrics> m_metrics;
    QStringList m_missingMetrics;

    // bookkeeping
    int m_lastObject = 0;
    qint64 m_position = 0;
    std::vector<qint64> m_offsets;  // by object number
    QByteArray m_content;
    int m_contentObject = 0;
    std::vector<int> m_pageContent;
    std::vector<std::pair<double, double>> m_pageSize;
    std::vector<int> m_pageObject;
    std::vector<int> m_fontObject;
    int m_pagesObject = 0, m_resourcesObject = 0, m_outlineRoot = 0, m_catalogObject = 0;
    bool m_failed = false;
    bool m_failureShown = false;
};

// How the program's own drawn documents begin: title, file, font metrics, no message at the
// end, opened in the viewer once written, the title shown by the viewer, the unit, portrait,
// opened at the page width with outlines and thumbnails; then the document begun with solid
// lines of 0.1 and one bookmark with the title at the top. pagina: width and height in points
// (none: the writer's A4).
void ComecaDocumentoPdf(PDFPrinter& pdf, const QString& titulo, const QString& caminho, const QString& pastaFontes,
                        long unidade, std::optional<std::pair<double, double>> pagina = std::nullopt);
