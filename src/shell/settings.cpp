/*
 * Fills the shared Var with the installation's settings, read from small text files in the program
 * folder and the data folder, and with the issuer's data from the database. Var.PastaPrograma has
 * to be known first; CarregaPastaDados then finds the data folder, which CarregaConfiguracoes and
 * CarregaEmpresa both depend on. The line readers tell a missing file (nullopt) from an empty one
 * (""), and many defaults rest on that difference.
 */
#include "shell/settings.h"

#include "platform/db.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/variaveis.h"

#include <QCoreApplication>

namespace settings {

QString ProgramFolder()
{
    // The environment variable, when not empty, wins over the folder the executable runs from.
    const QString env = qEnvironmentVariable("NORDELIX_PROGRAM_DIR");
    if (!env.isEmpty())
        return fs::Folder(env);
    return fs::Folder(QCoreApplication::applicationDirPath());
}

QString PathIn(const QString& folder, const QString& name)
{
    return fs::Resolve(fs::Folder(folder) + name);
}

std::optional<QStringList> Lines(const QString& folder, const QString& name)
{
    // An unset folder counts as a missing file, so callers fall back to their defaults.
    if (folder.isEmpty())
        return std::nullopt;
    return text::ReadAllLines(PathIn(folder, name));
}

std::optional<QString> FirstLine(const QString& folder, const QString& name)
{
    auto lines = Lines(folder, name);
    if (!lines)
        return std::nullopt;
    return lines->isEmpty() ? QString() : lines->first();
}

std::optional<QString> LastLine(const QString& folder, const QString& name)
{
    auto lines = Lines(folder, name);
    if (!lines)
        return std::nullopt;
    return lines->isEmpty() ? QString() : lines->last();
}

// Blank text stays "", so an unset folder can still be told by isEmpty; anything else is converted
// from its Windows form.
QString AsFolder(const QString& value)
{
    QString v = value.trimmed();
    if (v.isEmpty())
        return v;
    return fs::Folder(fs::FromWindowsPath(v));
}

std::optional<QString> PastaDadosDaRede(const QString& pastaPrograma)
{
    // A missing file and a blank first line both mean that no data folder is configured.
    auto line = FirstLine(pastaPrograma, "rede.tvn");
    if (!line || line->trimmed().isEmpty())
        return std::nullopt;
    return AsFolder(*line);
}

QStringList PastasDaInstalacao(const QString& pastaPrograma)
{
    QStringList pastas{pastaPrograma};
    if (const auto dados = PastaDadosDaRede(pastaPrograma))
        pastas << *dados;
    return pastas;
}

bool CarregaPastaDados()
{
    const auto pasta = PastaDadosDaRede(Var.PastaPrograma);
    // Without a configured folder, Var.PastaDados keeps the value it had.
    if (!pasta)
        return false;
    Var.PastaDados = *pasta;
    return true;
}

QString CaminhoDados()
{
    return PathIn(Var.PastaDados, "dados.mdb");
}

// The default stands in for a missing file only: a file with a blank line gives "", which callers
// needing a value must handle themselves.
static QString firstChar(const std::optional<QString>& s, const QString& missing)
{
    if (!s)
        return missing;
    return s->trimmed().left(1);
}

void CarregaConfiguracoes()
{
    const QString& prog = Var.PastaPrograma;
    const QString& dados = Var.PastaDados;

    // Line i of the file fills target i. With three lines the last two folders are cleared; with
    // no file all five keep their previous values.
    if (auto l = Lines(prog, "caminhonfe.txt")) {
        QString* targets[] = {&Var.PastaEnvio, &Var.PastaRetorno, &Var.PastaAutorizados,
                              &Var.PastaValidar, &Var.PastaEnviados};
        for (int i = 0; i < 5; ++i)
            *targets[i] = i < l->size() ? AsFolder(l->at(i)) : QString();
    }

    Var.UsaBaseExterna = firstChar(FirstLine(dados, "dadosext.ini"), "") == "1" ? "S" : "";
    // Cleared first, so a path from an earlier load does not outlive the switch. The switch is
    // read from the data folder, but the path from the program folder.
    Var.CaminhoBaseExterna.clear();
    if (Var.UsaBaseExterna == "S") {
        if (auto l = FirstLine(prog, "caminho.txt"))
            Var.CaminhoBaseExterna = fs::FromWindowsPath(l->trimmed());
    }

    auto nf = LastLine(dados, "nf.ini");
    Var.TipoIntegracao = nf ? nf->left(2) : QString();
    Var.SemGtin = firstChar(LastLine(dados, "evGTIN.txt"), "0");
    auto cest = LastLine(dados, "CodCEST.ini");
    Var.UsaCest = cest ? cest->trimmed() : QString();
    auto ra = LastLine(dados, "ra.txt");
    Var.ModuloReceituario = ra ? QString(*ra).remove(' ').left(1) : QString("0");
    Var.LeiMonofasica = firstChar(LastLine(dados, "LeiMono.txt"), "0");

    // These values stand unless the switch is "1" and PisMono.txt can be read.
    Var.CstPisMono = "4";
    Var.PPisMono = "0";
    Var.CstCofinsMono = "4";
    Var.PCofinsMono = "0";
    if (Var.LeiMonofasica == "1") {
        if (auto l = LastLine(dados, "PisMono.txt")) {
            const QStringList f = l->split('|');
            // A short line yields "" for the fields it lacks instead of indexing past the end of
            // the list.
            auto field = [&](int i) { return i < f.size() ? f.at(i) : QString(); };
            Var.CstPisMono = vb::Format(field(0), "#0");
            Var.PPisMono = field(1);
            Var.CstCofinsMono = vb::Format(field(2), "#0");
            Var.PCofinsMono = field(3);
        }
    }

    Var.PedeNrConversao = 0;
    Var.InformaNrConversao = "N";
    if (auto l = LastLine(dados, "LanNrConvNFE.txt")) {
        const QString v = l->trimmed();
        // Text that is no number gives 0. "1" gives 1 with "N", while "2" gives 2 with "S".
        Var.PedeNrConversao = v.toInt();
        Var.InformaNrConversao = v == "2" ? "S" : "N";
    }

    auto partilha = LastLine(dados, "PartilhaICMS.ini");
    Var.UsaPartilhaIcms = partilha ? partilha->trimmed() : QString("0");

    auto verao = LastLine(dados, "HrVerao.ini");
    // Any text other than blank or "0" turns this on, and the offset below follows it: "1" gives
    // "-02:00", a missing file "-03:00".
    Var.HorarioVerao = (!verao || verao->trimmed() == "0" || verao->trimmed().isEmpty()) ? "0" : "1";
    Var.FusoHorario = Var.HorarioVerao == "1" ? "-02:00" : "-03:00";

    Var.Ambiente = firstChar(FirstLine(dados, "ambiente.ini"), "");

    // "0" opens the invoice window; any other value the emission queue.
    const QString forma = firstChar(LastLine(dados, "FormaOstrev.ini"), "0");
    // firstChar returns "" for a blank file, which counts as "0" here.
    Var.FormaEmissao = (forma.isEmpty() || forma == "0") ? "0" : "1";

    Var.ImpressorDanfe = firstChar(FirstLine(dados, "SisPrintDanfe.txt"), "0");
    if (Var.ImpressorDanfe.isEmpty())
        Var.ImpressorDanfe = "0";
    auto logo = FirstLine(dados, "logotipo.ini");
    Var.LogotipoDanfe = (logo && !logo->trimmed().isEmpty()) ? logo->trimmed() : QString("NT");

    Var.TipoEnvioEmail = "0";
    if (auto l = FirstLine(dados, "email.ini")) {
        const QStringList f = l->split('|');
        // The channel is the second field: "x|2|y" gives "2". A line without "|", or with that
        // field blank, leaves "0".
        const QString canal = f.size() > 1 ? f.at(1).trimmed() : QString();
        Var.TipoEnvioEmail = canal.isEmpty() ? "0" : canal;
    }

    auto terminal = FirstLine(dados, "TerminalConsultaPreco.ini");
    // Kept untrimmed; AtualizaTabelaPrecoTerminal compares it with exactly "1".
    Var.TerminalConsultaPreco = terminal ? *terminal : QString();

    auto cte = LastLine(dados, "ProcCte.txt");
    Var.CteHabilitado = cte && cte->startsWith('1');

    Var.ControleAcesso = firstChar(LastLine(dados, "AcessControl.Ini"), "0") == "1";
}

QString TituloPrincipal(const QString& nmfant, const QString& fone, const QString& crt)
{
    return nmfant + " " + fone + " Crt.:" + crt;
}

QString CarregaEmpresa()
{
    // Emptied before the query, so a failed read or an empty table does not leave the previous
    // issuer's data in place.
    Var.CnpjEmitente.clear();
    Var.CrtEmitente.clear();
    QString nmfant, fone;
    try {
        auto d = db::OpenDatabase(CaminhoDados());
        auto rs = d->OpenRecordset("select * from empresa");
        // Only the first row is used.
        if (!rs.Eof()) {
            // The company window stores the CNPJ as typed; the rest of the system wants it without
            // its mask, the letters of a CNPJ that has them kept.
            Var.CnpjEmitente = text::DocumentoSemMascara(rs["cpf"].toString());
            Var.CrtEmitente = rs["Crt"].toString().trimmed().left(1);
            nmfant = rs["nmfant"].toString();
            fone = rs["fone"].toString();
        }
    } catch (const std::exception&) {
        // No company yet: the title stays with empty parts.
    }
    return TituloPrincipal(nmfant, fone, Var.CrtEmitente);
}

QString BannerAmbiente(const QString& ambiente)
{
    // Compares the whole text, so "" from a missing ambiente.ini falls through to the undefined
    // banner.
    if (ambiente == "1")
        return "**** AMBIENTE DE PRODUÇÃO ****";
    if (ambiente == "2")
        return "**** AMBIENTE DE HOMOLOGAÇÃO ****";
    return "**** AMBIENTE NÃO DEFINIDO ****";
}

}  // namespace settings
