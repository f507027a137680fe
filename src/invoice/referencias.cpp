#include "invoice/referencias.h"

#include "invoice/chave_acesso.h"

#include "platform/text.h"
#include "platform/vb.h"

#include <QRegularExpression>

namespace saida {

ChaveReferencia ConfereChaveReferencia(const QString& chave)
{
    if (chave.size() != 44)
        return ChaveReferencia::Tamanho;
    return ChaveAcessoValida(chave) ? ChaveReferencia::Valida : ChaveReferencia::Invalida;
}

const QStringList& ListaUFsIbge()
{
    static const QStringList lista = {
        "AC-12", "AL-27", "AM-13", "AP-16", "BA-29", "CE-23", "DF-53", "ES-32", "GO-52",
        "MA-21", "MG-31", "MS-50", "MT-51", "PA-15", "PB-25", "PE-26", "PI-22", "PR-41",
        "RJ-33", "RN-24", "RO-11", "RR-14", "RS-43", "SC-42", "SE-28", "SP-35", "TO-17"};
    return lista;
}

PropostaFunRural PropoeFunRural(const std::optional<QString>& linhaArquivo, bool dialogoProdutor,
                                const QString& finalidade, const QStringList& cfopsItens)
{
    PropostaFunRural p;
    const QString nao = QStringLiteral("0 - Não");
    const QString sim = QStringLiteral("1 - Sim");
    if (!linhaArquivo) {
        p.altera = true;
        p.percentual = vb::Format(QStringLiteral("2,3"), QStringLiteral("##0.00"));
        p.escolha = nao;
        return p;
    }
    if (!vb::IsNumeric(*linhaArquivo)) {
        p.beep = true;
        return p;
    }
    const double valor = vb::CDbl(*linhaArquivo);
    if (valor <= 0) {
        p.altera = true;
        p.percentual = QStringLiteral("0");
        p.escolha = nao;
        return p;
    }
    if (dialogoProdutor) {
        p.altera = true;
        p.percentual = vb::Format(valor, QStringLiteral("###0.00"));
        p.escolha = sim;
        return p;
    }
    // NF-e references: only a normal invoice that buys for resale (1102 within the state, 2102
    // from outside) has the contribution proposed.
    if (vb::Left(finalidade, 1) != QLatin1String("1"))
        return p;
    p.altera = true;
    for (const QString& cfop : cfopsItens)
        if (cfop == QLatin1String("1102") || cfop == QLatin1String("2102")) {
            p.percentual = vb::Format(valor, QStringLiteral("###0.00"));
            p.escolha = sim;
            return p;
        }
    p.percentual = QStringLiteral("0");
    p.escolha = nao;
    return p;
}

QString FraseFunRural(const QString& percentual, const QString& totalProdutos)
{
    const double perc = vb::NumeroDigitado(percentual).value_or(0.0);
    const double total = vb::NumeroDigitado(totalProdutos).value_or(0.0);
    const double valor = total * perc / 100.0;
    return QStringLiteral("Funrural ") + percentual + QStringLiteral(" % = ") +
           vb::Format(valor, QStringLiteral("Currency"));
}

QString MensagemComFunRural(const QString& mensagem, const QString& frase)
{
    // The sentence as FraseFunRural writes it: "Funrural <percentage> % = <currency amount>".
    static const QRegularExpression antiga(
        QStringLiteral(" ?Funrural [^\\r\\n]*? % = -?R\\$ ?[0-9.]*[0-9],[0-9]{2}"));
    QString resto = mensagem;
    resto.remove(antiga);
    if (frase.isEmpty() || resto.isEmpty())
        return resto + frase;
    if (resto.endsWith(QLatin1Char(' ')) || resto.endsWith(QLatin1Char('\n')))
        return resto + frase;
    return resto + QStringLiteral(" ") + frase;
}

QString ItemFornecedor(const QString& razao, const QString& cpf)
{
    // A CNPJ with letters keeps them: its NF-e keys carry them at the places the lookup reads.
    const QString documento = text::DocumentoSemMascara(cpf);
    return razao.left(50).leftJustified(50, QLatin1Char(' ')) + QStringLiteral("|") +
           documento.left(14).leftJustified(14, QLatin1Char(' '));
}

QString CnpjDoItem(const QString& item)
{
    return vb::Mid(item, 52, 14);
}

}  // namespace saida
