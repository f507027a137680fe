#include "nfe/linhas_xml.h"

#include "platform/vb.h"

#include <cmath>

namespace nfe {

QString EscapaXml(const QString& texto)
{
    bool limpo = true;
    for (const QChar c : texto) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == '&' || u == '<' || u == '>') {
            limpo = false;
            break;
        }
    }
    if (limpo)
        return texto;
    QString r;
    r.reserve(texto.size() + 16);
    for (const QChar c : texto) {
        switch (c.unicode()) {
        case '&': r += QLatin1String("&amp;"); break;
        case '<': r += QLatin1String("&lt;"); break;
        case '>': r += QLatin1String("&gt;"); break;
        case '\n': r += QLatin1Char(';'); break;
        default:
            r += c.unicode() < 0x20 ? QChar(QLatin1Char(' ')) : c;
        }
    }
    return r;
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

}  // namespace

void LinhasXml::Linha(int col, QStringView texto)
{
    if (leiaute_)
        SegueGrupos(grupos_, texto);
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
