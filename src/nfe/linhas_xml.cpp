#include "nfe/linhas_xml.h"

#include "platform/vb.h"

#include <cmath>

namespace nfe {

namespace {

// A character a text element takes as it is: printable Latin-1 but the soft hyphen (invisible)
// and the no-break blank (a blank), and the control characters EscapaXml deals with.
bool PlanoLatin1(char16_t u) { return u < 0x7F || (u > 0xA0 && u <= 0xFF && u != 0xAD); }

// The plain form of one character that is not (PlanoLatin1), "" when it is left out.
QString FormaPlana(char32_t u)
{
    switch (u) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x2035: case 0x02BC: case 0x02B9:
        return QStringLiteral("'");
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: case 0x2036: case 0x02BA:
        return QStringLiteral("\"");
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: case 0x2043:
    case 0x2022: case 0x2023: case 0x25AA: case 0x25CF: case 0x25E6: case 0xFE58: case 0xFE63:
        return QStringLiteral("-");
    case 0x2026:
        return QStringLiteral("...");
    case 0x20AC:
        return QStringLiteral("EUR");
    case 0x00A0: case 0x202F: case 0x205F: case 0x3000:
        return QStringLiteral(" ");
    case 0x00AD: case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF:
        return {};
    default:
        break;
    }
    if (u >= 0x7F && u <= 0x9F)
        return QStringLiteral(" ");  // control characters of another code page
    if (u >= 0x2000 && u <= 0x200A)
        return QStringLiteral(" ");  // the typesetters' blanks
    const QString c = QString::fromUcs4(&u, 1);
    // Compatibility forms (ligatures "ﬁ", full-width letters, "™") and letters with an accent
    // Latin-1 lacks ("ă" -> "a"), each only when what it gives is plain.
    for (const auto forma : {QString::NormalizationForm_KC, QString::NormalizationForm_KD}) {
        QString r;
        bool plano = true;
        for (const QChar k : c.normalized(forma)) {
            if (PlanoLatin1(k.unicode()))
                r += k;
            else if (k.category() != QChar::Mark_NonSpacing)
                plano = false;
        }
        if (plano && !r.isEmpty())
            return r;
    }
    return {};
}

bool TudoPlano(const QString& texto)
{
    for (const QChar c : texto)
        if (!PlanoLatin1(c.unicode()))
            return false;
    return true;
}

// Without the blanks at either end (after a replacement left them there).
QString SemBrancosNasPontas(const QString& r)
{
    qsizetype ini = 0, fim = r.size();
    while (ini < fim && r.at(ini) == QLatin1Char(' '))
        ++ini;
    while (fim > ini && r.at(fim - 1) == QLatin1Char(' '))
        --fim;
    return ini > 0 || fim < r.size() ? r.mid(ini, fim - ini) : r;
}

}  // namespace

QString TextoPlano(const QString& texto)
{
    if (TudoPlano(texto))
        return texto;
    // Letters followed by a separate accent (as some systems paste them) become one letter.
    const QString composto = texto.normalized(QString::NormalizationForm_C);
    QString r;
    r.reserve(composto.size());
    for (qsizetype i = 0; i < composto.size(); ++i) {
        const QChar c = composto.at(i);
        if (PlanoLatin1(c.unicode())) {
            r += c;
            continue;
        }
        char32_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < composto.size() && composto.at(i + 1).isLowSurrogate())
            u = QChar::surrogateToUcs4(c, composto.at(++i));
        r += FormaPlana(u);
    }
    return SemBrancosNasPontas(r);
}

QString EscapaXml(const QString& texto)
{
    bool limpo = true;
    for (const QChar c : texto) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == '&' || u == '<' || u == '>' || !PlanoLatin1(u)) {
            limpo = false;
            break;
        }
    }
    if (limpo)
        return texto;
    const QString plano = TextoPlano(texto);
    bool trocado = plano != texto;
    QString r;
    r.reserve(plano.size() + 16);
    for (const QChar c : plano) {
        switch (c.unicode()) {
        case '&': r += QLatin1String("&amp;"); break;
        case '<': r += QLatin1String("&lt;"); break;
        case '>': r += QLatin1String("&gt;"); break;
        case '\n':
            r += QLatin1Char(';');
            trocado = true;
            break;
        default:
            if (c.unicode() < 0x20) {
                r += QLatin1Char(' ');
                trocado = true;
            } else {
                r += c;
            }
        }
    }
    return trocado ? SemBrancosNasPontas(r) : r;
}

QString ValorPonto(double v, int decimais)
{
    double r = std::isfinite(v) ? vb::RoundHalfUp(v, decimais) : 0;
    if (r == 0)
        r = 0;  // never "-0.00"
    return QString::number(r, 'f', decimais);
}

namespace {

// Most of a request is ASCII (tags, numbers, indentation): copied byte by byte.
void AnexaUtf8(QByteArray& saida, QStringView texto)
{
    for (const QChar c : texto) {
        if (c.unicode() >= 0x80) {
            saida.append(texto.toUtf8());
            return;
        }
    }
    const qsizetype n = saida.size();
    saida.resize(n + texto.size());
    char* p = saida.data() + n;
    for (const QChar c : texto)
        *p++ = static_cast<char>(c.unicode());
}

void Recuo(QByteArray& saida, int col)
{
    if (col > 1)
        saida.append(col - 1, ' ');
}

// Follows the start and end tags of a line so that each element knows its group.
void SegueGrupos(QStringList& grupos, QStringView texto)
{
    for (qsizetype i = texto.indexOf(u'<'); i >= 0 && i + 1 < texto.size(); i = texto.indexOf(u'<', i + 1)) {
        const QChar c = texto[i + 1];
        if (c == u'?' || c == u'!')
            continue;
        const bool fecha = c == u'/';
        qsizetype j = i + (fecha ? 2 : 1);
        const qsizetype inicio = j;
        while (j < texto.size() && texto[j] != u'>' && texto[j] != u' ' && texto[j] != u'/')
            ++j;
        const QString nome = texto.mid(inicio, j - inicio).toString();
        const qsizetype fim = texto.indexOf(u'>', j);
        if (fecha) {
            if (!grupos.isEmpty() && grupos.back() == nome)
                grupos.removeLast();
        } else if (fim > 0 && texto[fim - 1] != u'/') {
            grupos.append(nome);
        }
    }
}

// The name of a tag standing alone on a line ("<vol>", "</vol>"): fecha tells which; empty for
// anything else (a tag with attributes, text, more than one tag).
QString TagSozinha(QStringView texto, bool& fecha)
{
    const QStringView t = texto.trimmed();
    fecha = t.startsWith(u"</");
    const qsizetype de = fecha ? 2 : 1;
    if (t.size() <= de + 1 || t.front() != u'<' || t.back() != u'>')
        return {};
    const QStringView nome = t.mid(de, t.size() - de - 1);
    for (const QChar c : nome)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u':'))
            return {};
    return nome.toString();
}

}  // namespace

void LinhasXml::escreveConteudo()
{
    for (Aberto& a : abertos_)
        a.vazio = false;
}

void LinhasXml::Linha(int col, QStringView texto)
{
    if (leiaute_)
        SegueGrupos(grupos_, texto);
    bool fecha = false;
    const QString tag = TagSozinha(texto, fecha);
    if (!tag.isEmpty() && fecha && !abertos_.isEmpty() && abertos_.back().nome == tag) {
        const Aberto a = abertos_.takeLast();
        if (a.vazio) {
            saida_.truncate(a.inicio);
            return;
        }
    } else if (!tag.isEmpty() && !fecha) {
        // Its parent holds something only once this group does.
        abertos_.append(Aberto{tag, saida_.size(), true});
    } else {
        escreveConteudo();
    }
    Recuo(saida_, col);
    AnexaUtf8(saida_, texto);
    saida_.append("\r\n", 2);
}

std::optional<QString> LinhasXml::NaForma(QStringView tag, const QString& valor) const
{
    const RegraElemento* r = leiaute_ ? RegraDe(*leiaute_, Grupo(), tag) : nullptr;
    if (!r)
        return valor;
    return nfe::NaForma(*r, valor);
}

bool LinhasXml::Texto(int col, QStringView tag, const QString& valor)
{
    const auto v = leiaute_ ? ValorDoElemento(*leiaute_, Grupo(), tag, valor) : std::optional<QString>(valor);
    if (!v)
        return false;
    Elemento(col, tag, EscapaXml(*v));
    return true;
}

void LinhasXml::Elemento(int col, QStringView tag, QStringView escapado)
{
    escreveConteudo();
    Recuo(saida_, col);
    saida_.append('<');
    AnexaUtf8(saida_, tag);
    saida_.append('>');
    AnexaUtf8(saida_, escapado);
    saida_.append("</", 2);
    AnexaUtf8(saida_, tag);
    saida_.append(">\r\n", 3);
}

}  // namespace nfe
