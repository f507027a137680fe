// Conversion of a text report (Windows-1252 lines; a form feed starts a new page) into a
// PDF 1.2 file in one monospaced font, with numbered pages. Used by the report wizard.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

// Page geometry of a conversion, in points.
struct TextPdfGeometry {
    int pageWidth = 0;
    int pageHeight = 0;
    qint64 leading = 0;  // ten-thousandths of a point
    int linesPerPage = 0;
    int charsPerLine = 0;
};

class TextPdfConverter {
public:
    // Converts inputFile into outputFile. False when no complete PDF was written: the reason
    // was shown in a message box and a partly written file removed (so the caller must not
    // open or mail it).
    bool ConvertToPDF(const QString& InputFile, const QString& OutputFile, const QString& Author,
                      const QString& Creator, const QString& Keywords, const QString& Subject,
                      const QString& Title, const QString& FontName, int FontSize, int Rotation,
                      float PageWidthInches, float PageHeightInches);

    // True when the file exists and is not empty.
    static bool FileExists(const QString& path);
    // Every occurrence of find, left to right; the inserted text is not searched again.
    static QString ReplaceText(const QString& text, const QString& find,
                               const QString& replacement);
    static TextPdfGeometry Geometry(const QString& fontName, int fontSize, float widthInches,
                                    float heightInches);

private:
    void setuppage(const QString& fontName, int fontSize, int rotation, float widthInches,
                   float heightInches);
    void writeline(const QByteArray& text, bool flush = false, const QByteArray& end = "\r");
    void startpdf();
    void writeinfo();
    void writebody();
    qint64 startpage();
    void closepage(qint64 streamStart);
    void endpage(qint64 streamStart);
    void endpdf();
    void textline(const QByteArray& text);
    void recordOffset(int object);
    void fail(const QString& message);

    QByteArray m_author, m_creator, m_keywords, m_subject, m_title;
    QString m_inputPath, m_outputPath;
    QByteArray m_fontName;
    qint64 m_fontSize = 0;  // ten-thousandths of a point
    TextPdfGeometry m_geo;
    int m_rotation = 0;
    qint64 m_position = 0;
    int m_objectCount = 0;
    int m_pageCount = 0;
    int m_lineOnPage = 0;
    std::vector<qint64> m_objectOffset;  // by object number
    std::vector<int> m_pageObject;       // by page number
    QByteArray m_buffer;
    QFile m_out;
    bool m_failed = false;
};

// One conversion with a fresh converter.
bool ConvertToPDF(const QString& InputFile, const QString& OutputFile, const QString& Author,
                  const QString& Creator, const QString& Keywords, const QString& Subject,
                  const QString& Title, const QString& FontName, int FontSize, int Rotation,
                  float PageWidthInches, float PageHeightInches);
