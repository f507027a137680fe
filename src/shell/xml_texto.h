// XML files read as text, without an XML parser: the file is cut into pieces at every tag
// boundary and the readers recognise an element by the name a piece begins with. Used by the
// import invoice's mirror and by the readers of suppliers' NF-e files.
//
// A piece runs from just after a "<" to just before the ">" that ends the element's closing
// tag, so an element with a text is one piece ("nNF>123</nNF"), an opening group tag keeps its
// attributes ("infNFe Id=\"NFe...\" versao=\"4.00\""), and a closing group tag is "/" and its
// name ("/emit"). Blanks, tabs and line breaks between two tags belong to no piece: a file
// written on one line, one written one element per line and one indented with tabs give the
// same pieces.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>
#include <optional>
#include <vector>

namespace xmltexto {

// The text of a file's bytes: UTF-8 when they are valid UTF-8, else Windows-1252; a leading
// byte-order mark is dropped.
QString Decodifica(const QByteArray& bytes);
// The largest file read as an XML document. An NF-e with its thousands of items stays within a
// few megabytes; a file far larger is a wrong pick (a backup, a video) and is refused with a
// message, not read whole and parsed.
inline constexpr qint64 kMaiorArquivoXml = 50LL * 1024 * 1024;

// The file's text (Decodifica); nullopt when it cannot be read or is larger than
// kMaiorArquivoXml, with the reason in *erro.
std::optional<QString> LeArquivo(const QString& caminho, QString* erro = nullptr);

// The pieces of a text, in file order.
QStringList Pecas(QStringView texto);
// The pieces of a file that holds one whole, well-formed XML document; nullopt, with the
// reason in *erro, when LeArquivo gives no text or the text does not parse. Cut by its tags
// alone, a file cut short would pass for a document with fewer items.
std::optional<QStringList> PecasDoArquivo(const QString& caminho, QString* erro = nullptr);

// The name a piece begins with, up to its ">", blank or "/" ("/det" for a closing tag,
// "cEAN" for the empty element "cEAN/").
QStringView Nome(QStringView peca);
// The element's text: what follows the first ">" up to the next "<", with the character
// references decoded; "" for a piece without a text.
QString Texto(QStringView peca);
// The value of an attribute of the opening tag (quotes of either kind), decoded; nullopt when
// the tag has no such attribute. Names compare exactly.
std::optional<QString> Atributo(QStringView peca, QStringView nome);

// Where each piece stands: the elements open around it, followed piece by piece in file order,
// so that a reader takes a value by its exact name and its place (PIS's CST, not the CST of
// the group after it) instead of by a name met anywhere. Passa is called once for every piece,
// in order, before the piece is read; Sob then answers for that piece. Declarations, comments,
// elements with a text and empty elements open nothing.
class Trilha {
public:
    void Passa(QStringView peca);
    // The innermost open elements are these, outermost first, by exact name; "*" stands for
    // any one element. For a closing piece, the elements around the one it closes.
    bool Sob(std::initializer_list<QStringView> pais) const;

private:
    std::vector<QStringView> abertos_;
    QStringView pendente_;  // the group the previous piece opened, open from this piece on
};

// &amp; &lt; &gt; &quot; &apos; and numeric references (&#233; &#xE9;) decoded; an unknown or
// broken reference is kept as it stands.
QString DecodificaEntidades(QStringView texto);

}  // namespace xmltexto
