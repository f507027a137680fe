#include "invoice/regras_nota.h"

#include "invoice/chave_acesso.h"
#include "shell/rotinas.h"

#include <QStringList>

namespace saida {

namespace {

QString UfLimpa(const QString& uf) { return uf.trimmed().toUpper(); }

QString NomeDestino(const QString& idDest)
{
    const QString opcao = OpcaoDestino(idDest);
    return opcao.isEmpty() ? QStringLiteral("(não escolhido)") : QLatin1Char('"') + opcao + QLatin1Char('"');
}

struct ClasseCfop {
    QChar primeiro;
    const char* idDest;
    const char* operacao;
};

// The CFOP's first digit says where the operation goes, entering or leaving.
const ClasseCfop kClassesCfop[] = {
    {u'1', "1", "de operação interna"},       {u'5', "1", "de operação interna"},
    {u'2', "2", "de operação interestadual"}, {u'6', "2", "de operação interestadual"},
    {u'3', "3", "de operação com o exterior"}, {u'7', "3", "de operação com o exterior"},
};

}  // namespace

QString DestinoDaOperacao(const QString& ufEmitente, const QString& ufDestinatario)
{
    const QString dest = UfLimpa(ufDestinatario), origem = UfLimpa(ufEmitente);
    if (dest == QLatin1String("EX"))
        return QStringLiteral("3");
    if (dest.isEmpty() || origem.isEmpty())
        return {};
    return dest == origem ? QStringLiteral("1") : QStringLiteral("2");
}

QString OpcaoDestino(const QString& idDest)
{
    const QString c = idDest.trimmed();
    if (c == QLatin1String("1"))
        return QStringLiteral("1 - Op.Interna");
    if (c == QLatin1String("2"))
        return QStringLiteral("2 - Op.Interestadual");
    if (c == QLatin1String("3"))
        return QStringLiteral("3 - Op.Exterior");
    return {};
}

QString ConfereDestino(const DestinoNota& nota, const std::vector<ItemDestino>& itens)
{
    const QString idDest = nota.idDest.trimmed();
    const QString ufDest = UfLimpa(nota.ufDestinatario), ufEmit = UfLimpa(nota.ufEmitente);
    const bool exterior = nota.exterior || ufDest == QLatin1String("EX");
    const QString corrija = QStringLiteral(" no campo Destino, ou corrija o destinatário, e salve a nota novamente (F3).");

    // The recipient's state against the destination.
    if (!ufEmit.isEmpty() && (exterior || !ufDest.isEmpty())) {
        const bool mesmoEstado = !exterior && ufDest == ufEmit;
        // A buyer abroad is no other state's (rule 771).
        if (idDest == QLatin1String("2") && exterior)
            return QStringLiteral("Erro! O Destino da nota é \"2 - Op.Interestadual\", mas o destinatário está no "
                                  "exterior (UF EX)! Escolha \"3 - Op.Exterior\" (e um CFOP de operação com o "
                                  "exterior)") +
                   corrija;
        if (idDest == QLatin1String("2") && mesmoEstado)
            return QStringLiteral("Erro! O Destino da nota é \"2 - Op.Interestadual\", mas o destinatário está no mesmo "
                                  "estado do emitente (") +
                   ufEmit + QStringLiteral(")! Escolha \"1 - Op.Interna\"") + corrija;
        // The authority holds an internal sale to another state's recipient against a buyer
        // who resells, not against a final consumer (who may buy in the shop or from afar).
        const bool consumidorFinal = nota.indFinal.trimmed() == QLatin1String("1");
        if (idDest == QLatin1String("1") && !mesmoEstado && !consumidorFinal)
            return QStringLiteral("Erro! O Destino da nota é \"1 - Op.Interna\", mas o destinatário está ") +
                   (exterior ? QStringLiteral("no exterior! Escolha \"3 - Op.Exterior\"")
                             : QStringLiteral("em outro estado (") + ufDest + QStringLiteral(", emitente em ") +
                                   ufEmit + QStringLiteral(")! Escolha \"2 - Op.Interestadual\"")) +
                   corrija;
    }

    // Each item's CFOP against the destination. A destination that already agrees with the
    // recipient's state is not what is wrong: the CFOP is, and the message names it alone.
    const bool destinoConfere =
        !ufEmit.isEmpty() && (exterior || !ufDest.isEmpty()) &&
        idDest == DestinoDaOperacao(ufEmit, exterior ? QStringLiteral("EX") : ufDest);
    for (const ItemDestino& it : itens) {
        const QString cfop = it.cfop.trimmed();
        if (cfop.isEmpty())
            continue;
        for (const ClasseCfop& c : kClassesCfop) {
            if (cfop.front() != c.primeiro || idDest == QLatin1String(c.idDest))
                continue;
            if (destinoConfere) {
                // Entries (1, 2, 3) keep their direction: the digit of the destination, or 4 more.
                const bool entrada = cfop.front() < u'5';
                const QChar certo = QChar(idDest.front().unicode() + (entrada ? 0 : 4));
                const QString onde =
                    exterior ? QStringLiteral("no exterior")
                    : ufDest == ufEmit
                        ? QStringLiteral("no mesmo estado do emitente (") + ufEmit + QLatin1Char(')')
                        : QStringLiteral("em outro estado (") + ufDest + QStringLiteral(", emitente em ") + ufEmit +
                              QLatin1Char(')');
                const ClasseCfop* esperada = nullptr;
                for (const ClasseCfop& e : kClassesCfop)
                    if (e.primeiro == certo)
                        esperada = &e;
                return QStringLiteral("Erro! O item ") + QString::number(it.numero) + QStringLiteral(" (produto ") +
                       it.produto + QStringLiteral(") tem o CFOP ") + cfop + QLatin1Char(' ') +
                       QString::fromUtf8(c.operacao) + QStringLiteral(", mas o destinatário está ") + onde +
                       QStringLiteral("! Corrija o CFOP do item ") + QString::number(it.numero) +
                       QStringLiteral(" para um CFOP ") + QString::fromUtf8(esperada ? esperada->operacao : "") +
                       QStringLiteral(" (iniciado por ") + certo +
                       QStringLiteral(") e salve a nota novamente (F3).");
            }
            return QStringLiteral("Erro! O item ") + QString::number(it.numero) + QStringLiteral(" (produto ") +
                   it.produto + QStringLiteral(") tem o CFOP ") + cfop + QLatin1Char(' ') +
                   QString::fromUtf8(c.operacao) + QStringLiteral(", mas o Destino da nota é ") + NomeDestino(idDest) +
                   QStringLiteral("! Escolha \"") + OpcaoDestino(QString::fromLatin1(c.idDest)) +
                   QStringLiteral("\" no campo Destino, ou corrija o CFOP do item, e salve a nota novamente (F3).");
        }
    }
    return {};
}

QString CodigoForaDoRegime(const QString& crt, const QString& situacao)
{
    static const QStringList csosn = {"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
    static const QStringList cst = {"00", "10", "20", "30", "40", "41", "50", "51", "60", "70", "90"};
    const QString regime = crt.trimmed().left(1), codigo = situacao.trimmed();
    if (rotinas::SimplesNacional(regime)) {
        if (!cst.contains(codigo))
            return {};
        return QStringLiteral("tem o CST ") + codigo + QStringLiteral(", mas o emitente é do Simples Nacional (CRT ") +
               regime +
               QStringLiteral("), que informa o CSOSN do ICMS (101, 102, 103, 201, 202, 203, 300, 400, 500 ou 900)");
    }
    if (regime == QLatin1String("2") || regime == QLatin1String("3")) {
        if (!csosn.contains(codigo))
            return {};
        return QStringLiteral("tem o CSOSN ") + codigo + QStringLiteral(", mas o emitente é do ") +
               (regime == QLatin1String("2") ? QStringLiteral("Simples Nacional com excesso de sublimite (CRT 2)")
                                             : QStringLiteral("regime normal (CRT 3)")) +
               QStringLiteral(", que informa o CST do ICMS");
    }
    return {};
}

bool PresencaComIntermediador(const QString& indPres)
{
    const QString c = indPres.trimmed().left(1);
    return c == QLatin1String("2") || c == QLatin1String("3") || c == QLatin1String("4") ||
           c == QLatin1String("9");
}

bool CpfCnpjValido(const QString& documento)
{
    return rotinas::ConfereCpfCnpj(documento.trimmed()).valido;
}

bool CnpjIntermediadorValido(const QString& cnpj)
{
    const QString digitos = rotinas::TiraMascara(cnpj.trimmed());
    return rotinas::FormaCnpj(digitos.toUpper()) && CpfCnpjValido(digitos);
}

bool ChaveReferenciavelNfe(const QString& chave)
{
    return ChaveDoModelo(chave, QStringLiteral("55")) || ChaveDoModelo(chave, QStringLiteral("65")) ||
           ChaveDoModelo(chave, QStringLiteral("59"));
}

QString ConsumidorFinalDoCliente(const QString& inscricao)
{
    const QString ie = inscricao.trimmed();
    return ie.isEmpty() || ie.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0 ? QStringLiteral("1")
                                                                                           : QStringLiteral("0");
}

QString ConfereIntermediador(const QString& cnpj, const QString& identificacao)
{
    if (!CnpjIntermediadorValido(cnpj))
        return QStringLiteral("Erro! CNPJ do Intermediador inválido") +
               (cnpj.trimmed().isEmpty() ? QString() : QStringLiteral(" (") + cnpj.trimmed() + QLatin1Char(')')) +
               QStringLiteral("! Informe o CNPJ da plataforma por onde a venda foi feita no campo CNPJ Intermediador, "
                              "ou escolha \"0 - Não\" em Intermediador.");
    const int tamanho = int(identificacao.trimmed().size());
    if (tamanho < 2 || tamanho > 60)
        return QStringLiteral("Erro! Informe no campo Id. no Intermediador a identificação do vendedor na plataforma "
                              "do intermediador (de 2 a 60 caracteres).");
    return {};
}

std::optional<double> AliquotaInterestadual(const QString& ufOrigem, const QString& ufDestino, const QString& origem)
{
    static const QStringList sulSudeste = {"PR", "RS", "SC", "SP", "RJ", "MG"};
    static const QStringList demais = {"AC", "AP", "AM", "PA", "RO", "RR", "TO", "AL", "BA", "CE", "MA", "PB", "PE",
                                       "PI", "RN", "SE", "DF", "GO", "MT", "MS", "ES"};
    const QString de = ufOrigem.trimmed().toUpper(), para = ufDestino.trimmed().toUpper();
    auto doPais = [&](const QString& uf) { return sulSudeste.contains(uf) || demais.contains(uf); };
    if (de == para || !doPais(de) || !doPais(para))
        return std::nullopt;
    static const QStringList importadas = {"1", "2", "3", "8"};
    if (importadas.contains(origem.trimmed().left(1)))
        return 4.0;
    return sulSudeste.contains(de) && demais.contains(para) ? 7.0 : 12.0;
}

bool CfopForaDaAliquotaInterestadual(const QString& cfop)
{
    static const QStringList codigos = {
        "6201", "6202", "6206", "6207", "6208", "6209", "6210", "6410", "6411", "6412", "6413", "6503",
        "6553", "6555", "6556", "6660", "6661", "6662", "6902", "6903", "6906", "6907", "6909", "6913",
        "6916", "6918", "6919", "6921", "6925", "6118", "6119", "6122", "6123"};
    return codigos.contains(cfop.trimmed());
}

}  // namespace saida
