#include "fiscalfiles/efd_registro.h"

#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/inscricao_estadual.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace efd {

QString Campo(const QString& texto)
{
    bool limpo = true;
    for (const QChar c : texto)
        if (ForaDoCampo(c.unicode())) {
            limpo = false;
            break;
        }
    if (limpo)
        return texto;
    QString s = texto;
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : s)
        if (ForaDoCampo(c.unicode()))
            c = u' ';
    return s;
}

QString Texto(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return {};
    return vb::Trim(Campo(valor.toString()));
}

QString CortaCampo(const QString& texto, int tamanho)
{
    if (texto.size() <= tamanho)
        return texto;
    return vb::RTrim(texto.left(tamanho));
}

QString AvisoCorte(const QString& campo, const QString& onde, qsizetype tinha, int tamanho)
{
    return QStringLiteral("%1 %2: %3 caracteres cortados em %4 (o tamanho do leiaute)")
        .arg(campo, onde)
        .arg(tinha)
        .arg(tamanho);
}

namespace {

// The bytes of a field made a field as Campo makes a text one ('|' and the control characters
// are one byte each in the code page, and no other character becomes one of them); returns its
// new size.
qsizetype LimpaCampo(char* d, qsizetype n)
{
    qsizetype w = 0;
    for (qsizetype r = 0; r < n; ++r) {
        char c = d[r];
        if (c == '\r' && r + 1 < n && d[r + 1] == '\n') {
            ++r;  // CR LF is one blank
            c = ' ';
        } else if (ForaDoCampo(static_cast<unsigned char>(c))) {
            c = ' ';
        }
        d[w++] = c;
    }
    return w;
}

// The line of a register in the file's code page (in place of linha's bytes): a month's file
// has millions of fields, each encoded once straight into the line, room made once (a field's
// bytes are never more than its characters).
void MontaLinha(QByteArray& linha, const QString& codigo, const QStringList& campos)
{
    qsizetype n = codigo.size() + 2;
    for (const QString& c : campos)
        n += c.size() + 1;
    linha.resize(n);
    char* const base = linha.data();
    char* o = base;
    auto poe = [&o](const QString& t, bool campo) {
        char* const inicio = o;
        bool especial = false;
        const char16_t* p = reinterpret_cast<const char16_t*>(t.constData());
        const char16_t* const fim = p + t.size();
        for (; p < fim && *p < 0x80; ++p) {
            especial |= ForaDoCampo(*p);
            *o++ = char(*p);
        }
        if (p < fim) {
            // Beyond ASCII: the code page's own encoding of the whole text.
            const QByteArray b = text::EncodeCp1252(t);
            o = std::copy(b.cbegin(), b.cend(), inicio);
            especial = std::any_of(b.cbegin(), b.cend(), [](char c) { return ForaDoCampo(static_cast<unsigned char>(c)); });
        }
        if (campo && especial)
            o = inicio + LimpaCampo(inicio, o - inicio);
    };
    *o++ = '|';
    poe(codigo, false);
    *o++ = '|';
    for (const QString& c : campos) {
        poe(c, true);
        *o++ = '|';
    }
    linha.truncate(o - base);
}

}  // namespace

QString Registro(const QString& codigo, const QStringList& campos)
{
    QByteArray linha;
    MontaLinha(linha, codigo, campos);
    return text::DecodeCp1252(linha);
}

namespace {

// The decimals of a plain mask ("#0", "###0.00": blanks-free, no grouping, no literals),
// or -1 for any other mask.
int DecimaisSimples(const QString& mascara)
{
    int i = 0;
    const int n = int(mascara.size());
    while (i < n && mascara[i] == u'#')
        ++i;
    if (i >= n || mascara[i] != u'0')
        return -1;
    ++i;
    if (i == n)
        return 0;
    if (mascara[i] != u'.')
        return -1;
    for (int j = i + 1; j < n; ++j)
        if (mascara[j] != u'0')
            return -1;
    return n - i - 1;
}

}  // namespace

QString Valor(const QVariant& valor, const QString& mascara)
{
    bool ok = false;
    double v = valor.isNull() ? 0.0 : valor.toDouble(&ok);
    if (!ok)
        v = 0.0;
    return Valor(v, mascara);
}

QString Aliquota(const QVariant& valor)
{
    bool ok = false;
    const double v = valor.isNull() ? 0.0 : valor.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return Valor(0.0, QStringLiteral("#0"));
    // A rate read to four decimals, as far as a register's rate goes.
    const double dezMil = std::round(v * 10000);
    if (std::fmod(dezMil, 10000) == 0)
        return Valor(v, QStringLiteral("#0"));
    if (std::fmod(dezMil, 100) == 0)
        return Valor(v, QStringLiteral("#0.00"));
    QString s = Valor(v, QStringLiteral("#0.0000"));
    while (s.endsWith(u'0'))
        s.chop(1);
    return s;
}

QString Valor(double v, const QString& mascara)
{
    // The file carries a million amounts a month: the plain masks are rounded as Format
    // rounds them (half away from zero on the value's 15 digits) without parsing the mask.
    const int decimais = DecimaisSimples(mascara);
    if (decimais < 0 || !std::isfinite(v) || std::fabs(v) >= 1e11)
        return vb::Format(QVariant(v), mascara);
    // The same amounts come back line after line (rates, zeros, the common prices): their
    // texts are kept, a few thousand per number of decimals, for this thread's next lines.
    constexpr int kDecimaisGuardadas = 8;
    thread_local QHash<quint64, QString> guardados[kDecimaisGuardadas + 1];
    QHash<quint64, QString>* guardado = decimais <= kDecimaisGuardadas ? &guardados[decimais] : nullptr;
    const quint64 bits = std::bit_cast<quint64>(v);
    if (guardado) {
        if (const auto it = guardado->constFind(bits); it != guardado->cend())
            return *it;
    }
    if (QString s = vb::FixedHalfUp(v, decimais); !s.isEmpty()) {
        if (guardado) {
            if (guardado->size() >= 4096)
                guardado->clear();
            guardado->insert(bits, s);
        }
        return s;
    }
    QString s = QString::number(vb::RoundHalfUp(v, decimais), 'f', decimais);
    s.replace(u'.', u',');
    if (s.startsWith(u'-') && s.count(u'0') == s.size() - 1 - (decimais > 0 ? 1 : 0))
        s.remove(0, 1);
    return s;
}

QString Data(const QDate& data)
{
    return data.isValid() ? data.toString(QStringLiteral("ddMMyyyy")) : QString();
}

QString Data(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return {};
    if (valor.typeId() == QMetaType::QDate)
        return Data(valor.toDate());
    if (valor.typeId() == QMetaType::QDateTime)
        return Data(valor.toDateTime().date());
    return Data(QDate::fromString(valor.toString().left(10), Qt::ISODate));
}

QString Digitos(const QString& texto)
{
    QString s;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            s += c;
    return s;
}

QString Inscricao(const QString& ie, const QString& uf)
{
    return Digitos(rotinas::InscricaoNaForma(ie, uf));
}

QString Documento(const QString& texto)
{
    return text::DocumentoSemMascara(texto);
}

bool Arquivo::abre(const QString& caminho)
{
    w_ = std::make_unique<text::TextWriter>();
    linhas_ = 0;
    codigos_.clear();
    contagem_.clear();
    reservado_ = false;
    adiado_.reset();
    if (!w_->open(caminho, text::OpenMode::Output, true)) {
        erro_ = w_->errorText();
        w_.reset();
        return false;
    }
    return true;
}

void Arquivo::escreve(const QString& codigo, const QStringList& campos)
{
    if (!w_)
        return;
    // One line buffer for the whole file.
    MontaLinha(linha_, codigo, campos);
    linha_ += "\r\n";
    if (!reservado_)
        w_->WriteBytes(linha_);
    else
        adia(linha_);
    conta(codigo);
}

void Arquivo::conta(const QString& codigo)
{
    ++linhas_;
    auto it = contagem_.find(codigo);
    if (it == contagem_.end()) {
        contagem_.insert(codigo, 1);
        codigos_ << codigo;
    } else {
        ++*it;
    }
}

void Arquivo::adia(const QByteArray& linha)
{
    if (adiado_ && adiado_->write(linha) != linha.size())
        adiado_.reset();  // conclui() then finds the lines missing
}

void Arquivo::reserva()
{
    if (!w_ || reservado_)
        return;
    adiado_ = fs::OpenScratch();
    reservado_ = true;
    posicao_ = codigos_.size();
}

void Arquivo::preenche(const QList<QPair<QString, QStringList>>& linhas)
{
    if (!w_ || !reservado_)
        return;
    if (!adiado_ || !adiado_->flush() || !adiado_->seek(0))
        return;  // the place stays unfilled: conclui() refuses the file
    qsizetype posicao = posicao_;
    for (const auto& [codigo, campos] : linhas) {
        MontaLinha(linha_, codigo, campos);
        linha_ += "\r\n";
        w_->WriteBytes(linha_);
        ++linhas_;
        // Block 9 lists the registers in the order of the file.
        auto it = contagem_.find(codigo);
        if (it == contagem_.end()) {
            contagem_.insert(codigo, 1);
            codigos_.insert(posicao++, codigo);
        } else {
            ++*it;
        }
    }
    // One buffer for the whole copy: fresh memory for each piece would be as dear as the lines
    // held in memory.
    QByteArray bloco(qsizetype(1) << 20, Qt::Uninitialized);
    qint64 lidos = 0;
    while ((lidos = adiado_->read(bloco.data(), bloco.size())) > 0)
        w_->WriteBytes(QByteArray::fromRawData(bloco.constData(), qsizetype(lidos)));
    if (lidos < 0)
        return;
    reservado_ = false;
    adiado_.reset();
}

bool Arquivo::conclui(const std::function<QString(const QString& escrito)>& confere)
{
    if (!w_)
        return false;
    if (reservado_) {
        // A kept place never filled would leave the file without its lines.
        erro_ = QStringLiteral("linhas reservadas do bloco 0 não preenchidas");
        descarta();
        return false;
    }
    const bool ok = w_->Close(confere);
    if (!ok)
        erro_ = w_->errorText();
    w_.reset();
    return ok;
}

void Arquivo::descarta()
{
    w_.reset();  // an atomic writer dropped before Close removes its temporary file
}

int EscreveBloco9(Arquivo& arquivo)
{
    const int antes = arquivo.linhas();
    arquivo.escreve(QStringLiteral("9001"), {QStringLiteral("0")});
    const QStringList codigos = arquivo.codigos();
    for (const QString& c : codigos)
        arquivo.escreve(QStringLiteral("9900"), {c, QString::number(arquivo.quantos(c))});
    const int r = int(codigos.size());
    arquivo.escreve(QStringLiteral("9900"), {QStringLiteral("9990"), QStringLiteral("1")});
    arquivo.escreve(QStringLiteral("9900"), {QStringLiteral("9999"), QStringLiteral("1")});
    arquivo.escreve(QStringLiteral("9900"), {QStringLiteral("9900"), QString::number(r + 3)});
    arquivo.escreve(QStringLiteral("9990"), {QString::number(r + 6)});
    arquivo.escreve(QStringLiteral("9999"), {QString::number(antes + r + 6)});
    return r + 6;
}

}  // namespace efd
