#include "invoice/chave_acesso.h"

#include "platform/text.h"
#include "shell/rotinas.h"

#include "platform/vb.h"

namespace saida {

namespace {

// A series or number as digits only, within its width once zero-filled.
std::optional<qint64> Inteiro(const QString& texto, int largura)
{
    const QString t = texto.trimmed();
    if (!rotinas::SoDigitos(t) || t.size() > 18)
        return std::nullopt;
    const qint64 v = t.toLongLong();
    if (QString::number(v).size() > largura)
        return std::nullopt;
    return v;
}

}  // namespace

int DigitoVerificadorChave(const QString& corpo)
{
    static const QString pesos = QStringLiteral("4329876543298765432987654329876543298765432");
    int soma = 0;
    for (int i = 0; i < pesos.size() && i < corpo.size(); ++i) {
        const QChar c = corpo[i];
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            soma += (c.unicode() - u'0') * (pesos[i].unicode() - u'0');
    }
    const int dv = 11 - soma % 11;
    return dv > 9 ? 0 : dv;
}

bool FormaChaveAcesso(const QString& chave)
{
    return chave.size() == 44 && rotinas::SoDigitos(chave.left(6)) && rotinas::FormaCnpj(chave.mid(6, 14)) &&
           rotinas::SoDigitos(chave.mid(20));
}

bool ChaveAcessoValida(const QString& chave)
{
    return FormaChaveAcesso(chave)
           && DigitoVerificadorChave(chave.left(43)) == chave[43].unicode() - u'0';
}

bool ChaveDoModelo(const QString& chave, const QString& modelo)
{
    return ChaveAcessoValida(chave) && chave.mid(20, 2) == modelo;
}

std::optional<QString> MontaChaveAcesso(const DadosChave& d, QString* erro)
{
    auto falha = [erro](const QString& motivo) -> std::optional<QString> {
        if (erro)
            *erro = motivo;
        return std::nullopt;
    };
    const QString uf = d.cUF.trimmed();
    if (uf.size() != 2 || !rotinas::SoDigitos(uf))
        return falha(QStringLiteral("Código da UF do emitente inválido: \"%1\" (deve ter 2 dígitos).").arg(uf));
    // A register row kept with the CNPJ's mask, as older registers typed it, still makes its key.
    const QString cnpj = text::DocumentoSemMascara(d.cnpj);
    if (!rotinas::FormaCnpj(cnpj))
        return falha(QStringLiteral("CNPJ do emitente inválido: \"%1\" (deve ter 14 caracteres, sem pontuação: 12 "
                                    "letras maiúsculas ou dígitos e 2 dígitos).").arg(d.cnpj.trimmed()));
    if (!d.data.isValid())
        return falha(QStringLiteral("Data de emissão inválida."));
    const auto serie = Inteiro(d.serie, 3);
    if (!serie)
        return falha(QStringLiteral("Série inválida: \"%1\".").arg(d.serie.trimmed()));
    const auto numero = Inteiro(d.numero, 9);
    if (!numero)
        return falha(QStringLiteral("Número do documento inválido: \"%1\".").arg(d.numero.trimmed()));
    if (d.modelo.size() != 2 || !rotinas::SoDigitos(d.modelo) || d.tpEmis.size() != 1 || !rotinas::SoDigitos(d.tpEmis))
        return falha(QStringLiteral("Modelo ou tipo de emissão inválido."));
    const QString codigo = d.cNF.isEmpty() ? vb::Format(QVariant(d.data), "mmyyyydd") : d.cNF;
    if (!rotinas::SoDigitos(codigo, 8))
        return falha(QStringLiteral("Código numérico da chave inválido: \"%1\" (deve ter 8 dígitos).").arg(codigo));

    const QString ano = QString::number(d.data.year()).rightJustified(4, u'0');
    const QString corpo = uf + ano.mid(2, 2) + vb::Format(d.data.month(), "00") + cnpj + d.modelo
                          + QString::number(*serie).rightJustified(3, u'0')
                          + QString::number(*numero).rightJustified(9, u'0') + d.tpEmis + codigo;
    return corpo + QString::number(DigitoVerificadorChave(corpo));
}

QString TextoSerieEsgotada(const QString& documento, const QString& serie, const QString& outra)
{
    return QStringLiteral("A série %1 chegou ao número %2, o maior que a chave de acesso do %3 comporta. %4")
        .arg(serie)
        .arg(kMaiorNumeroTransporte)
        .arg(documento, outra);
}

std::optional<QString> ChaveTransporte(const QString& modelo, const QString& cUF, const QString& cnpj,
                                       const QDate& emissao, const QString& serie, const QString& numero,
                                       QString* erro)
{
    const QString n = numero.trimmed();
    if (rotinas::SoDigitos(n) && (n.size() > 18 || n.toLongLong() > kMaiorNumeroTransporte)) {
        if (erro)
            *erro = QStringLiteral("Número do %1 acima de %2: não cabe no código numérico da chave.")
                        .arg(modelo == QStringLiteral("57") ? QStringLiteral("CT-e") : QStringLiteral("MDF-e"))
                        .arg(kMaiorNumeroTransporte);
        return std::nullopt;
    }
    DadosChave d;
    d.cUF = cUF;
    d.cnpj = text::DocumentoSemMascara(cnpj);
    d.data = emissao;
    d.modelo = modelo;
    d.serie = serie;
    d.numero = numero;
    // A letter of the CNPJ (one with letters) gives the last digit of its value (ASCII code less
    // 48): the numeric code stays digits.
    QString inicio = d.cnpj.left(2);
    for (QChar& c : inicio)
        if (c >= u'A' && c <= u'Z')
            c = QChar(u'0' + (c.unicode() - u'0') % 10);
    d.cNF = inicio + vb::Format(n, "000000");
    return MontaChaveAcesso(d, erro);
}

QString ChaveComTipoEmissao(const QString& chave, const QString& tpEmis)
{
    if (!ChaveAcessoValida(chave) || tpEmis.size() != 1 || !rotinas::SoDigitos(tpEmis))
        return {};
    QString corpo = chave.left(43);
    corpo[34] = tpEmis[0];
    return corpo + QString::number(DigitoVerificadorChave(corpo));
}

}  // namespace saida
