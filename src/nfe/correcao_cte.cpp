#include "nfe/regras_transporte.h"

#include <QStringList>

#include <algorithm>

namespace nfe {

// Named, not anonymous: the folder is built as one unit.
namespace correcao_cte {

// Why a group or field is out of a letter's reach.
enum class Fonte {
    Imposto,   // Convênio SINIEF 06/89, art. 58-B, I
    Cadastro,  // Convênio SINIEF 06/89, art. 58-B, II
    Emissao,   // Convênio SINIEF 06/89, art. 58-B, III
    Manual,    // MOC CT-e 4.00: the groups and fields a correction letter does not correct
};

// One row: the group ("ID Grupo", grupoAlterado) and the field ("ID Tag", campoAlterado) a
// letter may not correct, and what they are, as the message names them. Alternatives are
// separated by "|"; an empty group stands for any group (for a field whose name is the CT-e's
// alone, a clerk may name its own group or one around it); "*" as the field stands for every
// field of the group. Names compare without regard to case or surrounding blanks, as the
// window takes them.
struct Vedado {
    const char* grupos;
    const char* campos;
    Fonte fonte;
    const char* oque;
};

// The list, the law's rows first: a field both name (the issue date) is refused for the law.
// Sources: Convênio SINIEF 06/89, art. 58-B, I to III, the text every letter quotes in its
// xCondUso; and the CT-e 4.00 manual's list of what a letter does not correct (the series, the
// number, the issue date, the modal, the keys of the NF-e carried, the access key's other parts
// cUF, cCT, mod, tpEmis and cDV, the environment, the version and Id of infCte, and the
// complement's groups). The tax reform's IBS and CBS are values that set a tax as the ICMS's are.
// What only informs sets no tax and is corrected as any text is: the approximate total of the
// taxes (vTotTrib, Lei 12.741/2012), the tax authority's note (infAdFisco), a component's name.
constexpr Vedado kVedados[] = {
    // I - the values that set the tax.
    {"vPrest", "vTPrest|vRec|Comp|vComp", Fonte::Imposto, "os valores da prestação do serviço"},
    {"", "vTPrest", Fonte::Imposto, "o valor total da prestação do serviço"},
    {"", "vRec", Fonte::Imposto, "o valor a receber"},
    {"", "vComp", Fonte::Imposto, "o valor de um componente da prestação"},
    {"ICMS|ICMS00|ICMS20|ICMS45|ICMS60|ICMS90|ICMSOutraUF|ICMSSN|ICMSUFFim", "*", Fonte::Imposto,
     "a tributação do ICMS do CT-e"},
    // Named under the group around the ICMS's (the row above takes its own groups); not under any
    // group: a paper note carried (infNF) has a vBC and a vICMS of its own, the note's values.
    {"imp",
     "CST|vBC|pRedBC|pICMS|vICMS|vCred|vBCSTRet|pICMSSTRet|vICMSSTRet|vBCOutraUF|pRedBCOutraUF|pICMSOutraUF|"
     "vICMSOutraUF|indSN",
     Fonte::Imposto, "a situação tributária, a base, a alíquota ou o valor do ICMS"},
    {"", "vBCUFFim|pFCPUFFim|pICMSUFFim|pICMSInter|vFCPUFFim|vICMSUFFim|vICMSUFIni", Fonte::Imposto,
     "o ICMS devido à UF de término da prestação"},
    {"IBSCBS|gIBSCBS|gIBSUF|gIBSMun|gCBS", "*", Fonte::Imposto, "a tributação do IBS e da CBS"},
    // II - the registration that makes another issuer, taker, sender or recipient.
    {"emit", "CNPJ|CPF|IE", Fonte::Cadastro, "o CNPJ, o CPF ou a inscrição estadual do emitente"},
    {"rem", "CNPJ|CPF|IE", Fonte::Cadastro, "o CNPJ, o CPF ou a inscrição estadual do remetente"},
    {"dest", "CNPJ|CPF|IE", Fonte::Cadastro, "o CNPJ, o CPF ou a inscrição estadual do destinatário"},
    {"toma4|toma", "CNPJ|CPF|IE", Fonte::Cadastro, "o CNPJ, o CPF ou a inscrição estadual do tomador"},
    {"toma3|toma4|ide", "toma", Fonte::Cadastro, "quem é o tomador do serviço"},
    // III - the issue date.
    {"", "dhEmi", Fonte::Emissao, "a data e hora de emissão do CT-e"},
    // The manual's list: the document's identity and its access key, the modal, the NF-e carried,
    // the complement.
    {"infCte", "versao", Fonte::Manual, "a versão do leiaute do CT-e"},
    {"infCte", "Id", Fonte::Manual, "o identificador do CT-e (a sua chave de acesso)"},
    {"ide", "cUF", Fonte::Manual, "o código da UF do emitente, parte da chave de acesso"},
    {"ide", "cCT", Fonte::Manual, "o código numérico da chave de acesso"},
    {"ide", "mod", Fonte::Manual, "o modelo do documento, parte da chave de acesso"},
    {"ide", "serie", Fonte::Manual, "a série do CT-e"},
    {"ide", "nCT", Fonte::Manual, "o número do CT-e"},
    {"ide", "tpEmis", Fonte::Manual, "a forma de emissão, parte da chave de acesso"},
    {"ide", "cDV", Fonte::Manual, "o dígito verificador da chave de acesso"},
    {"ide", "tpAmb", Fonte::Manual, "o ambiente de autorização"},
    {"ide", "modal", Fonte::Manual, "o modal do transporte"},
    {"infNFe|infDoc", "chave", Fonte::Manual, "a chave de acesso de uma NF-e transportada"},
    {"infCteComp|vPresComp|compComp|impComp", "*", Fonte::Manual, "o CT-e complementado e os valores do complemento"},
};

bool Nomeia(const char* nomes, const QString& nome)
{
    if (*nomes == '\0' || (nomes[0] == '*' && nomes[1] == '\0'))
        return true;
    const QStringList lista = QString::fromUtf8(nomes).split(u'|');
    return std::any_of(lista.cbegin(), lista.cend(),
                       [&nome](const QString& n) { return n.compare(nome, Qt::CaseInsensitive) == 0; });
}

QString Porque(Fonte f)
{
    switch (f) {
    case Fonte::Imposto:
        return QStringLiteral("o Art. 58-B, I, do Convênio SINIEF 06/89 não permite corrigir por carta os valores que "
                              "determinam o imposto (base de cálculo, alíquota, valor da prestação)");
    case Fonte::Cadastro:
        return QStringLiteral("o Art. 58-B, II, do Convênio SINIEF 06/89 não permite corrigir por carta os dados "
                              "cadastrais que mudam o emitente, o tomador, o remetente ou o destinatário");
    case Fonte::Emissao:
        return QStringLiteral("o Art. 58-B, III, do Convênio SINIEF 06/89 não permite corrigir por carta a data de "
                              "emissão");
    case Fonte::Manual:
        break;
    }
    return QStringLiteral("está entre os grupos e campos que o Manual de Orientação do Contribuinte do CT-e 4.00 (MOC "
                          "CT-e 4.00) dá como não corrigíveis por carta (a identificação do CT-e e a sua chave de "
                          "acesso, o modal, as chaves das NF-e transportadas e o complemento de valores)");
}

}  // namespace correcao_cte

QString RecusaCorrecaoCte(const QString& grupo, const QString& campo)
{
    using namespace correcao_cte;
    const QString g = grupo.trimmed(), c = campo.trimmed();
    for (const Vedado& v : kVedados) {
        if (!Nomeia(v.grupos, g) || !Nomeia(v.campos, c))
            continue;
        return QStringLiteral("Erro! A carta de correção não pode corrigir %1 (\"ID Grupo\" %2, \"ID Tag\" %3): %4. "
                              "Corrija por carta só o que ela permite (o item já salvo sai da carta com um duplo "
                              "clique na grade).")
            .arg(QString::fromUtf8(v.oque), g, c, Porque(v.fonte));
    }
    return {};
}

}  // namespace nfe
