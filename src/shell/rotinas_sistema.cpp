#include "shell/rotinas_sistema.h"

#include "nfe/tabela_ncm.h"
#include "platform/clock.h"

#include "invoice/aliquotas_estados.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

namespace rotinas {

QString EnderecoTesteInternet()
{
    auto l = settings::FirstLine(Var.PastaPrograma, "internet.ini");
    if (l && !l->trimmed().isEmpty())
        return l->trimmed();
    return "https://www.nordelix.com.br/";
}

bool VerificarConexaoInternet()
{
    const net::Response r = net::Get(EnderecoTesteInternet(), 8);
    return !r.body.trimmed().isEmpty();
}

void NcmNaTabelaIbpt(QString& ncm)
{
    if (rotinas::NcmSemChave(ncm))
        return;
    // The published nomenclature ships with the program: a code in force is known even where
    // the installation has imported no IBPT table yet; an IBPT row counts for its own days.
    tabela_ncm::ConsultaNcm consulta(db::OpenDatabase(settings::CaminhoDados()), clk::Date());
    if (consulta.Confere(ncm).tipo == tabela_ncm::Parecer::Conhecido) {
        Var.RespostaSN = "S";
        ncm = ncm.trimmed();
    }
}

QString PerguntaNcm(const QString& ncm)
{
    const QString fixa = QStringLiteral("((( ATENÇÃO )))\r\nNCM INFORMADO INVALIDO E/OU EXTINTO!\r\n");
    const QString prossegue = QStringLiteral("PROSSEGUIR ASSIM MESMO?");
    if (rotinas::NcmSemChave(ncm))
        return fixa + prossegue;
    tabela_ncm::ConsultaNcm consulta(db::OpenDatabase(settings::CaminhoDados()), clk::Date());
    const tabela_ncm::Parecer p = consulta.Confere(ncm);
    const QString data = p.data.toString(QStringLiteral("dd/MM/yyyy"));
    switch (p.tipo) {
    case tabela_ncm::Parecer::Conhecido:
        return {};
    case tabela_ncm::Parecer::Extinto:
        return fixa + QStringLiteral("(extinto em %1, %2)\r\n").arg(data, p.tabela) + prossegue;
    case tabela_ncm::Parecer::AindaNao:
        return fixa + QStringLiteral("(só vigora a partir de %1, %2)\r\n").arg(data, p.tabela) + prossegue;
    case tabela_ncm::Parecer::Inexistente:
        return fixa + prossegue;
    case tabela_ncm::Parecer::Incerto:
        break;
    }
    return fixa +
           QStringLiteral("(o NCM %1 não está %2, anterior(es) a hoje: pode ser um código criado depois delas; se não "
                          "existir, a SEFAZ recusa a nota, Regra 778)\r\n")
               .arg(ncm.trimmed(), p.tabela) +
           prossegue;
}

namespace {

// The rows the table was first seeded with (the rates of 2016, an issuer in SP): a row still
// holding one of them was never typed by the clerk, and takes the rate in force.
struct SementeAntiga {
    const char* cd;
    const char* uf;
    double ie, p;
};
const SementeAntiga kSementeAntiga[] = {
    {"12", "AC", 17, 7}, {"27", "AL", 17, 7}, {"13", "AM", 17, 7}, {"16", "AP", 17, 7},
    {"29", "BA", 17, 7}, {"23", "CE", 17, 7}, {"53", "DF", 17, 7}, {"32", "ES", 17, 7},
    {"52", "GO", 17, 7}, {"21", "MA", 17, 7}, {"51", "MT", 17, 7}, {"50", "MS", 17, 7},
    {"31", "MG", 18, 12}, {"15", "PA", 17, 7}, {"25", "PB", 17, 7}, {"41", "PR", 18, 12},
    {"26", "PE", 17, 7}, {"22", "PI", 17, 7}, {"24", "RN", 17, 7}, {"43", "RS", 17, 12},
    {"33", "RJ", 18, 12}, {"11", "RO", 17, 7}, {"14", "RR", 17, 7}, {"42", "SC", 17, 12},
    {"35", "SP", 18, 18}, {"28", "SE", 17, 7}, {"17", "TO", 17, 7},
};

// The internal rate in force for the state (the shipped table of the states' rates).
double InternaEmVigor(const SementeAntiga& s)
{
    const saida::EstadoIcms* e = saida::EstadoIcmsDe(QLatin1String(s.uf));
    return e && e->interna > 0 ? e->interna : s.ie;
}

}  // namespace

int AtualizaTabelaIcmsPartilha(const db::DatabasePtr& d)
{
    int trocadas = 0;
    db::Transaction t(d);
    for (const SementeAntiga& s : kSementeAntiga) {
        const double interna = InternaEmVigor(s);
        if (interna == s.ie)
            continue;
        trocadas += d->Execute("update Icms_Partilha set IcmsIE = ? where CDUF = ? and UF = ? and IcmsIE = ? and "
                              "IcmsP = ?",
                              {interna, s.cd, s.uf, s.ie, s.p});
    }
    t.Commit();
    return trocadas;
}

bool CriaTabelaIcmsPartilha()
{
    auto d = db::OpenDatabase(settings::CaminhoDados());
    db::Transaction t(d);
    const bool criou = d->EnsureSchema(
        "select * from Icms_Partilha",
        {"CREATE TABLE Icms_Partilha (CDUF TEXT COLLATE NOCASE, UF TEXT COLLATE NOCASE, IcmsIE REAL, IcmsP REAL)"});
    if (!criou) {
        t.Commit();
        AtualizaTabelaIcmsPartilha(d);
        return false;
    }
    // The interstate rate is the one from SP, as the table always held it.
    for (const SementeAntiga& s : kSementeAntiga)
        d->Execute("insert into Icms_Partilha (CDUF, UF, IcmsIE, IcmsP) values (?, ?, ?, ?)",
                   {s.cd, s.uf, InternaEmVigor(s), s.p});
    t.Commit();
    dlg::MsgBox("Procedimento executado com sucesso!", dlg::vbInformation, "Tarvonel Diduzezuvuv");
    return true;
}

bool GeraTabelaPrecoTerminal(QString* erro)
{
    const QString destino = settings::PathIn(Var.PastaDados, "PriceTab.txt");
    text::TextWriter w;
    // Written beside the old file and renamed at the end, so the terminal never reads half a list.
    if (!w.open(destino, text::OpenMode::Output, true)) {
        if (erro) *erro = w.errorText();
        return false;
    }
    try {
        auto d = db::OpenDatabase(settings::CaminhoDados());
        auto rs = d->OpenRecordset("select cdbarra, dspro, venda from produtos order by cdbarra");
        while (!rs.Eof()) {
            w.Print(rs["cdbarra"].toString() + "|" + rs["dspro"].toString().left(20) + "|R$ "
                    + vb::Format(rs["venda"].value(), "#########0.00##") + "|");
            rs.MoveNext();
        }
    } catch (const std::exception& e) {
        if (erro) *erro = QString::fromUtf8(e.what());
        return false;  // the writer's destructor drops the temporary file
    }
    if (!w.Close()) {
        if (erro) *erro = w.errorText();
        return false;
    }
    return true;
}

void AtualizaTabelaPrecoTerminal()
{
    if (Var.TerminalConsultaPreco != "1")
        return;
    QString erro;
    if (!GeraTabelaPrecoTerminal(&erro))
        dlg::MsgBox("Erro! PriceTab.txt não foi atualizado.\r\n" + erro, dlg::vbExclamation, "Atenção");
}

bool ProcessoRodando(const QString& nome)
{
    return proc::IsRunning(nome);
}

QString EscolhePasta(const QString& inicio)
{
    return dlg::BrowseForFolder("Procura destino...", inicio);
}

}  // namespace rotinas
