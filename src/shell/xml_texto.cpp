#include "shell/xml_texto.h"

#include "platform/text.h"
#include "platform/xml.h"

#include <QFile>
#include <QStringDecoder>

namespace xmltexto {

namespace {

bool Branco(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool FimDeNome(QChar c)
{
    return c == u'>' || c == u'/' || Branco(c);
}

}  // namespace

QString Decodifica(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(bytes);
    if (utf8.hasError())
        texto = text::DecodeCp1252(bytes);
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return texto;
}

std::optional<QString> LeArquivo(const QString& caminho, QString* erro)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        if (erro)
            *erro = QStringLiteral("o arquivo não pôde ser lido");
        return std::nullopt;
    }
    // Read up to one byte past the limit: a file that grows meanwhile is caught as well.
    const QByteArray bytes = f.read(kMaiorArquivoXml + 1);
    if (bytes.size() > kMaiorArquivoXml || f.size() > kMaiorArquivoXml) {
        if (erro)
            *erro = QStringLiteral("o arquivo tem %1 MB, muito mais do que qualquer NF-e (o limite é de %2 MB)")
                        .arg(qMax(f.size(), qint64(bytes.size())) / (1024 * 1024))
                        .arg(kMaiorArquivoXml / (1024 * 1024));
        return std::nullopt;
    }
    return Decodifica(bytes);
}

QStringList Pecas(QStringView texto)
{
    // The text without the blanks that lie between two tags (or before the first and after
    // the last), then cut at every "><".
    QString compacto;
    compacto.reserve(texto.size());
    const qsizetype n = texto.size();
    qsizetype i = 0;
    while (i < n) {
        if (!Branco(texto[i])) {
            compacto.append(texto[i++]);
            continue;
        }
        qsizetype j = i;
        while (j < n && Branco(texto[j]))
            ++j;
        const bool antesDeTag = compacto.isEmpty() || compacto.back() == u'>';
        const bool depoisDeTag = j == n || texto[j] == u'<';
        if (!(antesDeTag && depoisDeTag) && !compacto.isEmpty() && j < n)
            compacto.append(texto.mid(i, j - i));
        i = j;
    }
    if (compacto.isEmpty())
        return {};
    QStringList pecas = compacto.split(QStringLiteral("><"));
    if (pecas.front().startsWith(u'<'))
        pecas.front().remove(0, 1);
    if (pecas.back().endsWith(u'>'))
        pecas.back().chop(1);
    return pecas;
}

std::optional<QStringList> PecasDoArquivo(const QString& caminho, QString* erro)
{
    const auto texto = LeArquivo(caminho, erro);
    if (!texto)
        return std::nullopt;
    xml::Document doc;
    if (!doc.LoadString(*texto)) {
        if (erro)
            *erro = doc.errorText();
        return std::nullopt;
    }
    return Pecas(*texto);
}

QStringView Nome(QStringView peca)
{
    qsizetype fim = peca.startsWith(u'/') ? 1 : 0;
    while (fim < peca.size() && !FimDeNome(peca[fim]))
        ++fim;
    return peca.left(fim);
}

void Trilha::Passa(QStringView peca)
{
    if (!pendente_.isNull()) {
        abertos_.push_back(pendente_);
        pendente_ = QStringView();
    }
    if (peca.isEmpty() || peca.front() == u'?' || peca.front() == u'!')
        return;
    const QStringView nome = Nome(peca);
    if (peca.front() == u'/') {
        // The element it closes, and any left open inside it in a file that is not well formed.
        const QStringView fechado = nome.mid(1);
        for (auto i = abertos_.size(); i > 0; --i)
            if (abertos_[i - 1] == fechado) {
                abertos_.resize(i - 1);
                break;
            }
        return;
    }
    // An opening tag whose ">" (outside its attributes' quotes) comes before the piece ends
    // holds a text; one that ends in "/" is empty. Neither stays open.
    QChar aspa;
    for (qsizetype i = nome.size(); i < peca.size(); ++i) {
        const QChar c = peca[i];
        if (!aspa.isNull()) {
            if (c == aspa)
                aspa = QChar();
        } else if (c == u'"' || c == u'\'') {
            aspa = c;
        } else if (c == u'>') {
            return;
        }
    }
    if (peca.back() == u'/')
        return;
    pendente_ = nome;
}

bool Trilha::Sob(std::initializer_list<QStringView> pais) const
{
    if (pais.size() > abertos_.size())
        return false;
    auto aberto = abertos_.end() - qsizetype(pais.size());
    for (const QStringView pai : pais) {
        if (pai != u"*" && pai != *aberto)
            return false;
        ++aberto;
    }
    return true;
}

QString Texto(QStringView peca)
{
    const qsizetype abre = peca.indexOf(u'>');
    if (abre < 0)
        return QString();
    QStringView resto = peca.mid(abre + 1);
    const qsizetype fecha = resto.indexOf(u'<');
    if (fecha >= 0)
        resto = resto.left(fecha);
    return DecodificaEntidades(resto);
}

std::optional<QString> Atributo(QStringView peca, QStringView nome)
{
    qsizetype i = Nome(peca).size();
    const qsizetype n = peca.size();
    while (i < n && peca[i] != u'>') {
        while (i < n && Branco(peca[i]))
            ++i;
        const qsizetype inicio = i;
        while (i < n && peca[i] != u'=' && peca[i] != u'>' && !Branco(peca[i]))
            ++i;
        const QStringView atual = peca.mid(inicio, i - inicio);
        while (i < n && Branco(peca[i]))
            ++i;
        if (i >= n || peca[i] != u'=')
            continue;
        ++i;
        while (i < n && Branco(peca[i]))
            ++i;
        if (i >= n || (peca[i] != u'"' && peca[i] != u'\''))
            continue;
        const QChar aspa = peca[i++];
        const qsizetype fim = peca.indexOf(aspa, i);
        if (fim < 0)
            return std::nullopt;
        if (atual == nome)
            return DecodificaEntidades(peca.mid(i, fim - i));
        i = fim + 1;
    }
    return std::nullopt;
}

QString DecodificaEntidades(QStringView texto)
{
    if (!texto.contains(u'&'))
        return texto.toString();
    QString saida;
    saida.reserve(texto.size());
    const qsizetype n = texto.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = texto[i];
        // The longest reference is a hexadecimal one of six digits: "&#x10FFFF;". Looking no
        // further keeps a text full of "&" without ";" from being searched to its end each time.
        const qsizetype fim = c == u'&' ? texto.mid(i + 1, 9).indexOf(u';') : -1;
        if (fim < 0) {
            saida.append(c);
            ++i;
            continue;
        }
        const QStringView nome = texto.mid(i + 1, fim);
        QString troca;
        if (nome == u"amp")
            troca = QStringLiteral("&");
        else if (nome == u"lt")
            troca = QStringLiteral("<");
        else if (nome == u"gt")
            troca = QStringLiteral(">");
        else if (nome == u"quot")
            troca = QStringLiteral("\"");
        else if (nome == u"apos")
            troca = QStringLiteral("'");
        else if (nome.size() > 1 && nome[0] == u'#') {
            const bool hexa = nome[1] == u'x' || nome[1] == u'X';
            const QStringView digitos = nome.mid(hexa ? 2 : 1);
            bool ok = !digitos.isEmpty();
            for (QChar d : digitos)
                ok = ok && (d.isDigit() || (hexa && QStringLiteral("abcdefABCDEF").contains(d)));
            const uint codigo = ok ? digitos.toUInt(&ok, hexa ? 16 : 10) : 0;
            if (ok && codigo > 0 && codigo <= 0x10FFFF && (codigo < 0xD800 || codigo > 0xDFFF)) {
                const char32_t ponto = codigo;
                troca = QString::fromUcs4(&ponto, 1);
            }
        }
        if (troca.isEmpty()) {
            saida.append(c);
            ++i;
            continue;
        }
        saida.append(troca);
        i += fim + 2;
    }
    return saida;
}

}  // namespace xmltexto
