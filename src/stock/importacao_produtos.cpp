/*
 * Reads products from other databases and text files into the register's produtos table, and reads
 * another system's stock rows for a single pick. The imports load their source into memory, then
 * write inside one db::Transaction that is committed after the last row, so an exception on the
 * way leaves the register as it was. A source that cannot be used is reported by throwing
 * FonteInvalida, while rows merely skipped are counted in Resultado with a reason. Products are
 * matched by cdbarra through ImpProdutoDoCodigo, so a code repeated in a source updates one row
 * instead of adding a second.
 */
#include "stock/importacao_produtos.h"

#include "platform/dialogs.h"

#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/rotinas.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>

#include <algorithm>

namespace importacao {

namespace {

// The columns another database of the system must have, copied unchanged.
const QStringList kImpColunasSistema = {"cdbarra", "dspro", "un",   "cf",    "st",     "rbcicms", "ncm",
                                     "iva",     "cfop",  "Icms", "ipi",   "custo",  "margem",  "venda"};

// Line numbers start at 1: 3 gives "Linha 3: ..." before the reason, and 0 means no line is known
// and gives the reason alone.
QString ImpRecusa(int linha, const QString& motivo)
{
    return linha > 0 ? QStringLiteral("Linha %1: %2").arg(linha).arg(motivo) : motivo;
}

// A file whose last line stops without its line end was cut there (a copy or a transfer that
// stopped): that line's last field may have lost its end ("12" of "1250"). An empty last line
// lost nothing.
void ImpRecusaLinhaCortada(const QString& arquivo, const QStringList& linhas)
{
    if (linhas.isEmpty() || linhas.last().trimmed().isEmpty() || fiscal::TerminaEmFimDeLinha(arquivo))
        return;
    throw FonteInvalida(QStringLiteral("%1, linha %2: a linha está cortada (o arquivo termina no meio dela, sem o fim "
                                       "de linha). Nada foi importado.")
                            .arg(QFileInfo(arquivo).fileName())
                            .arg(linhas.size()));
}

// An empty progresso is accepted, so an import can run without a window. The callers pass the
// index of the row about to be handled: the last report for 120 rows is 119 of 120.
void ImpAvanca(const Progresso& progresso, int feitos, int total)
{
    if (progresso)
        progresso(feitos, total);
}

bool ImpMesmoArquivo(const QString& a, const QString& b)
{
    // The canonical path resolves links and relative parts, so two spellings of one file compare
    // equal. It is empty for a file that does not exist; without the isEmpty test two missing
    // files would count as the same.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Opens a source database for reading; any failure is the source's.
db::DatabasePtr ImpAbreFonte(const QString& caminho)
{
    if (!QFileInfo(caminho).isFile())
        throw FonteInvalida(QStringLiteral("Arquivo não encontrado: ") + caminho);
    try {
        auto d = db::OpenSource(caminho);
        // SQLite opens a file without reading it, so one that is no database fails at the first
        // query. Asking here reports that as a file that cannot be opened, not later as a failed
        // read.
        d->Scalar("select count(*) from sqlite_master");
        return d;
    } catch (const db::DbError& e) {
        throw FonteInvalida(QStringLiteral("O banco ") + caminho + QStringLiteral(" não pôde ser aberto: ")
                            + e.message());
    }
}

// Reads every row of a query into memory, or explains which table or column is missing.
std::vector<QVariantList> ImpLeTudo(const db::DatabasePtr& d, const QString& tabela,
                                 const QStringList& colunas, const QString& resto,
                                 const QVariantList& params = {})
{
    // Values come back in the order of colunas, and callers address them by that position, so a
    // change to a column list must be followed in the indexes used on its rows. The table, the
    // columns and resto become part of the SQL text; values belong in params.
    std::vector<QVariantList> linhas;
    try {
        auto rs = d->OpenRecordset("select " + colunas.join(", ") + " from " + tabela + " " + resto, params);
        for (; !rs.Eof(); rs.MoveNext()) {
            QVariantList l;
            l.reserve(colunas.size());
            for (int i = 0; i < colunas.size(); ++i)
                l << (rs[i].IsNull() ? QVariant() : rs[i].value());
            linhas.push_back(std::move(l));
        }
    } catch (const db::DbError& e) {
        if (e.kind() == db::ErrorKind::NoSuchTable)
            throw FonteInvalida(QStringLiteral("A tabela %1 não existe no banco de origem.").arg(tabela));
        if (e.kind() == db::ErrorKind::NoSuchColumn)
            throw FonteInvalida(QStringLiteral("A tabela %1 do banco de origem não tem as colunas esperadas: %2")
                                    .arg(tabela, e.message()));
        throw FonteInvalida(QStringLiteral("Falha ao ler o banco de origem: ") + e.message());
    }
    return linhas;
}

// A null never reaches CStr and comes back as empty text.
QString ImpTexto(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? QString() : vb::CStr(v);
}

// The register product of a code, found through the code's index; the rest of the system
// finds a product by its code, so an import updates that one and never adds a second.
std::optional<qlonglong> ImpProdutoDoCodigo(const db::DatabasePtr& destino, const QString& cdbarra)
{
    // A code that names nothing (blank, zeros) is no product's, least of all the first without one.
    if (rotinas::SemChave(cdbarra))
        return std::nullopt;
    // Where several products share the code, the order settles on the same one at each import: the
    // first by description, then the lowest cdpro.
    const QVariant achado =
        destino->Scalar("select cdpro from produtos where cdbarra = ? order by dspro, cdpro limit 1", {cdbarra});
    if (!achado.isValid() || achado.isNull())
        return std::nullopt;
    return achado.toLongLong();
}

// The record set on the code's register product, to be edited, or on a new row; true when the
// code was there.
bool ImpEditaOuAcrescenta(const db::DatabasePtr& destino, const QString& cdbarra, db::Recordset& rs)
{
    // On return rs is in edit or add mode, and the caller must fill it and call Update. A found
    // product replaces the caller's record set with one that holds just its row.
    if (const auto achado = ImpProdutoDoCodigo(destino, cdbarra)) {
        rs = destino->OpenRecordset("select * from produtos where cdpro = ?", {*achado});
        rs.Edit();
        return true;
    }
    // rs must already be open on produtos. It may still be the one-row set of an earlier match,
    // which serves as well, since both queries select the table's full columns.
    rs.AddNew();
    return false;
}

}  // namespace

// The sibling writes "Dados.mdb" and "Papel.mdb" in one place and "dados.mdb" in another.
QString ArquivoDaPasta(const QString& pasta, const QString& nome)
{
    // On a case-sensitive file system the exact name might miss the file, so names are compared
    // without case. If none matches, the plain path is returned and opening it reports the missing
    // file.
    const QDir dir(pasta);
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(nome, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return dir.filePath(nome);
}

QString Resumo(const Resultado& r)
{
    // A run that just refused rows counts as nothing imported, while one that deleted products
    // does not.
    const bool nada = r.adicionados == 0 && r.atualizados == 0 && r.excluidos == 0;
    QString s = (nada ? QStringLiteral("Nenhum produto foi importado.") : QStringLiteral("Importação concluída!"))
                + QStringLiteral("\r\n\r\nIncluídos: %1\r\nAtualizados: %2\r\nRecusados: %3")
                    .arg(r.adicionados)
                    .arg(r.atualizados)
                    .arg(r.recusados);
    if (r.excluidos > 0)
        s += QStringLiteral("\r\nExcluídos antes da importação: %1").arg(r.excluidos);
    // At most ten reasons are listed, to keep the message box readable: with 13, ten are shown and
    // then "(e mais 3)".
    const int mostra = std::min<int>(r.motivos.size(), 10);
    if (mostra > 0) {
        s += QStringLiteral("\r\n");
        for (int i = 0; i < mostra; ++i)
            s += QStringLiteral("\r\n") + r.motivos[i];
        if (r.motivos.size() > mostra)
            s += QStringLiteral("\r\n(e mais %1)").arg(r.motivos.size() - mostra);
    }
    return s;
}

// One refused row is enough for the warning icon, even beside 100 imported ones, so that the
// reasons get read.
int IconeResumo(const Resultado& r)
{
    const bool nada = r.adicionados == 0 && r.atualizados == 0 && r.excluidos == 0;
    return nada || r.recusados > 0 ? dlg::vbExclamation : dlg::vbInformation;
}

// Reads the two-digit prefix of the window's entries, "02-Atualizar o cadastro" giving Atualizar;
// the entries must keep these prefixes. An empty text gives nullopt.
std::optional<TipoImportacao> TipoDoTexto(const QString& texto)
{
    const QString c = texto.left(2);
    if (c == "01")
        return TipoImportacao::Substituir;
    if (c == "02")
        return TipoImportacao::Atualizar;
    if (c == "03")
        return TipoImportacao::Especifico;
    return std::nullopt;
}

// --- another database of the system --------------------------------------------------------

Resultado ImportaBaseSistema(const db::DatabasePtr& destino, const QString& fonte,
                             TipoImportacao tipo, const QString& codigo,
                             const ConfirmaSubstituicao& confirma, const Progresso& progresso)
{
    // A replacement that read the register itself would empty it and add nothing back.
    if (ImpMesmoArquivo(fonte, destino->path()))
        throw FonteInvalida(QStringLiteral("O banco escolhido é o próprio cadastro de produtos deste sistema."));
    // For a single product, a code that names nothing binds 1 to "? = 0", which is then false for
    // each row. The query still runs, so a missing table or column is reported, but it returns no
    // row.
    auto origem = ImpAbreFonte(fonte);
    // A code asked for that names nothing takes nothing from the source.
    const auto linhas = tipo == TipoImportacao::Especifico
        ? ImpLeTudo(origem, "produtos", kImpColunasSistema, "where ? = 0 and cdbarra = ?",
                    {rotinas::SemChave(codigo) ? 1 : 0, codigo})
        : ImpLeTudo(origem, "produtos", kImpColunasSistema, "order by cdbarra");

    // A replacement empties the register: it runs only on a source whose every row can be
    // copied, so that a wrong or empty file never leaves the register emptier than it was.
    if (tipo == TipoImportacao::Substituir) {
        // Just a replacement refuses an empty source; an update from one changes nothing and is
        // summarised as such.
        if (linhas.empty())
            throw FonteInvalida(QStringLiteral("A tabela produtos do banco de origem não tem nenhum produto."));
        for (size_t i = 0; i < linhas.size(); ++i)
            if (rotinas::SemChave(ImpTexto(linhas[i][0])))
                throw FonteInvalida(ImpRecusa(int(i) + 1, QStringLiteral("produto \"%1\" sem código de barras.")
                                                              .arg(ImpTexto(linhas[i][1]))));
    }

    Resultado r;
    // Asked before anything is written, so that no write waits for the clerk's answer.
    if (tipo == TipoImportacao::Especifico && confirma) {
        // The first No ends the import with desistiu set and nothing written. Without a confirma
        // function the existing product is overwritten unasked.
        for (const QVariantList& l : linhas) {
            const QString cdbarra = ImpTexto(l[0]);
            if (!rotinas::SemChave(cdbarra)
                && destino->Scalar("select count(*) from produtos where cdbarra = ?", {cdbarra}).toInt() > 0
                && !confirma(cdbarra)) {
                r.desistiu = true;
                return r;
            }
        }
    }
    // The deletion and the rows that follow form one unit: leaving by an exception before Commit
    // brings the deleted products back.
    db::Transaction t(destino);
    if (tipo == TipoImportacao::Substituir)
        r.excluidos = destino->Execute("delete from produtos");
    // Asking for cdpro -1 is a way to get an empty record set with the columns of produtos, ready
    // for AddNew.
    auto rs = destino->OpenRecordset("select * from produtos where cdpro = ?", {qlonglong(-1)});
    for (size_t i = 0; i < linhas.size(); ++i) {
        ImpAvanca(progresso, int(i), int(linhas.size()));
        const QVariantList& l = linhas[i];
        const QString cdbarra = ImpTexto(l[0]);
        // A replacement was refused above if it held such a row; an update skips the row and goes
        // on.
        if (rotinas::SemChave(cdbarra)) {
            ++r.recusados;
            r.motivos << QStringLiteral("Produto \"%1\" sem código de barras").arg(ImpTexto(l[1]));
            continue;
        }
        // Also after a replacement: a code repeated in the source updates the row it added.
        const bool existe = ImpEditaOuAcrescenta(destino, cdbarra, rs);
        // Stock is not among the copied columns: a new product starts at 0 and an existing one
        // keeps its quantity.
        if (!existe) {
            rs["cdbarra"] = l[0];
            rs["qtde"] = 0;
        }
        // Starts at 1 because column 0 is cdbarra, the key the row was found by. Nulls are copied
        // too, so an empty price in the source clears the register's.
        for (int c = 1; c < kImpColunasSistema.size(); ++c)
            rs[kImpColunasSistema[c]] = l[c];
        rs.Update();
        ++(existe ? r.atualizados : r.adicionados);
    }
    t.Commit();
    return r;
}

// --- the support text files ----------------------------------------------------------------

QStringList ArquivosTextoSuporte()
{
    return {QStringLiteral("produto.txt"), QStringLiteral("produtos.txt")};
}

Resultado ImportaTextoSuporte(const db::DatabasePtr& destino, const QStringList& arquivos,
                              const Progresso& progresso)
{
    struct Linha {
        QString cdbarra, dspro, un, ncm;
    };
    // The files are read and checked into this list before the transaction opens, so a fault in
    // the last line of the second file still leaves the register unchanged.
    std::vector<Linha> lidas;
    Resultado r;
    QStringList faltam;
    for (const QString& arq : arquivos) {
        // One of the names is enough, and the import fails further down when none exists. If more
        // than one does, all are read in the order given and the later file's data wins for a
        // shared code.
        if (!QFileInfo(arq).isFile()) {
            faltam << arq;
            continue;
        }
        // A file read halfway is no end of the file: nothing is written.
        QString falha;
        const auto linhas = text::ReadAllLines(arq, text::LineEnds::CrOrLf, &falha);
        if (!linhas)
            throw FonteInvalida(falha);
        ImpRecusaLinhaCortada(arq, *linhas);
        const QString nome = QFileInfo(arq).fileName();
        for (int i = 0; i < linhas->size(); ++i) {
            const QString& s = (*linhas)[i];
            if (s.trimmed().isEmpty())
                continue;  // a blank line is no product
            // The fields are code, description, unit and NCM, as in "789|CAFE|UN|0901.21.00";
            // further ones are ignored. A short line is skipped and counted, not taken as a reason
            // to refuse the file.
            const QStringList f = s.split('|');
            const QString codigo = f.value(0).trimmed();
            if (f.size() < 4 || rotinas::SemChave(codigo)) {
                ++r.recusados;
                r.motivos << QStringLiteral("%1, linha %2: menos de quatro campos ou sem código").arg(nome).arg(i + 1);
                continue;
            }
            // An NCM that is no number ("22O21000") is a line that does not read: the file is
            // refused whole, as a product of another code would be written otherwise.
            QString ncmLido = f[3].trimmed();
            // Points are dropped for the test, so "0901.21.00" is checked as "09012100". An empty
            // NCM passes, because all_of is true on an empty range, and is left to NcmCompleto
            // below.
            ncmLido.remove(u'.');
            if (!std::all_of(ncmLido.cbegin(), ncmLido.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
                throw FonteInvalida(QStringLiteral("%1, linha %2: o NCM \"%3\" não é um número. Nada foi importado.")
                                        .arg(nome)
                                        .arg(i + 1)
                                        .arg(f[3].trimmed()));
            if (!rotinas::NcmCompleto(f[3])) {
                ++r.recusados;
                r.motivos << QStringLiteral("%1, linha %2: NCM \"%3\" incompleto (o NCM tem 8 dígitos)")
                                 .arg(nome).arg(i + 1).arg(f[3].trimmed());
                continue;
            }
            // Cut to length first and trimmed after, so leading spaces count towards the 40 and 3
            // characters, and no space is left at the cut.
            lidas.push_back({codigo, f[1].left(40).trimmed(), f[2].left(3).trimmed(), f[3].trimmed()});
        }
    }
    if (faltam.size() == arquivos.size())
        throw FonteInvalida(QStringLiteral("Arquivo não encontrado: ") + faltam.join(QStringLiteral(" nem ")));

    db::Transaction t(destino);
    auto rs = destino->OpenRecordset("select * from produtos where cdpro = ?", {qlonglong(-1)});
    for (size_t i = 0; i < lidas.size(); ++i) {
        ImpAvanca(progresso, int(i), int(lidas.size()));
        const Linha& l = lidas[i];
        // A code the register holds (or that an earlier line added) takes the line's
        // description, unit and NCM; its stock, prices and taxes stay as they are.
        const bool existe = ImpEditaOuAcrescenta(destino, l.cdbarra, rs);
        if (!existe) {
            rs["cdbarra"] = l.cdbarra;
            for (const char* c : {"qtde", "pis", "cofins", "rbcicms", "iva", "Icms", "ipi", "custo", "margem", "venda"})
                rs[c] = 0;
            rs["origem"] = "0";
            // The cfop column holds the CSOSN in these imports, and 400 is the one
            // CsosnDaConversao gives for CST 40; keep the two values in step.
            rs["st"] = "40";
            rs["cfop"] = "400";
        }
        rs["dspro"] = l.dspro;
        rs["un"] = l.un;
        rs["ncm"] = l.ncm;
        rs.Update();
        ++(existe ? r.atualizados : r.adicionados);
    }
    t.Commit();
    return r;
}

// --- the sibling sales system ----------------------------------------------------------------

int CsosnDaConversao(const QString& st)
{
    if (st == "60" || st == "10" || st == "30" || st == "70")
        return 500;
    if (st == "41" || st == "40")
        return 400;
    if (st == "00" || st == "20")
        return 102;
    return 900;
}

Resultado ConverteProdutosQuorvelta(const db::DatabasePtr& destino, const QString& pasta,
                                    const Progresso& progresso)
{
    // The products come from one database and their stock and taxes from the other, joined by ref
    // and cdpro without regard to case. Both are looked for in the folder and both must open
    // before anything is written.
    const QString papel = ArquivoDaPasta(pasta, "Papel.mdb");
    const QString dados = ArquivoDaPasta(pasta, "Dados.mdb");
    if (ImpMesmoArquivo(dados, destino->path()) || ImpMesmoArquivo(papel, destino->path()))
        throw FonteInvalida(QStringLiteral("A pasta escolhida é a do próprio cadastro de produtos deste sistema."));
    const auto produtos = ImpLeTudo(ImpAbreFonte(papel), "produtos",
                                 {"ref", "produto", "un", "indice", "custo", "pav", "vpr", "cdgtin"},
                                 "order by ref");
    const auto estoque = ImpLeTudo(ImpAbreFonte(dados), "estoque", {"cdpro", "qtde", "Icms", "ipi", "cf", "st"},
                                "order by cdpro");
    // The first stock row of each code, compared as the sibling's engine compares text.
    QHash<QString, const QVariantList*> porCodigo;
    // The hash holds pointers into estoque, so that vector must stay unchanged until the product
    // loop has ended.
    for (const QVariantList& e : estoque) {
        const QString k = ImpTexto(e[0]).toUpper();
        if (!porCodigo.contains(k))
            porCodigo.insert(k, &e);
    }

    Resultado r;
    db::Transaction t(destino);
    auto rs = destino->OpenRecordset("select * from produtos where cdpro = ?", {qlonglong(-1)});
    for (size_t i = 0; i < produtos.size(); ++i) {
        ImpAvanca(progresso, int(i), int(produtos.size()));
        const QVariantList& p = produtos[i];
        const QString ref = ImpTexto(p[0]);
        if (rotinas::SemChave(ref)) {
            ++r.recusados;
            r.motivos << QStringLiteral("Produto \"%1\" sem referência").arg(ImpTexto(p[1]));
            continue;
        }
        // An existing product is overwritten here with its stock, taxes and prices; the other
        // database imports leave the quantity alone.
        const bool existe = ImpEditaOuAcrescenta(destino, ref, rs);
        rs["cest"] = "";
        rs["cdanp"] = "";
        rs["ufanp"] = "";
        QString st;
        // value() gives a null pointer for a product without a stock row, which then takes the
        // defaults of the else branch.
        if (const QVariantList* e = porCodigo.value(ref.toUpper())) {
            rs["qtde"] = (*e)[1].isNull() ? QVariant(0) : (*e)[1];
            rs["Icms"] = (*e)[2].isNull() ? QVariant(0) : (*e)[2];
            rs["ipi"] = (*e)[3].isNull() ? QVariant(0) : (*e)[3];
            rs["ncm"] = (*e)[4];
            // A null st clears both columns and leaves the local st empty, so cfop becomes "900"
            // below.
            if ((*e)[5].isNull()) {
                rs["origem"] = QVariant();
                rs["st"] = QVariant();
            } else {
                // The first character is the origin and the next two the CST: "060" gives origem
                // "0", st "60" and, further down, cfop "500".
                const QString s = ImpTexto((*e)[5]);
                rs["origem"] = s.left(1);
                st = s.mid(1, 2);
                rs["st"] = st;
            }
        } else {
            for (const char* c : {"qtde", "Icms", "ipi"})
                rs[c] = 0;
            // Without a stock row the product gets placeholder tax data; CST "00" leads to cfop
            // "102".
            rs["ncm"] = "00000000";
            rs["origem"] = "0";
            st = QStringLiteral("00");
            rs["st"] = st;
        }
        rs["rbcicms"] = 0;
        rs["cf"] = "0";
        rs["pis"] = 0;
        rs["cofins"] = 0;
        rs["cstpis"] = 99;
        rs["cstcf"] = 99;
        rs["cdbarra"] = ref;
        rs["iva"] = p[3];
        // A null description or unit leaves the column as it is, so an existing product keeps its
        // own. The costs and prices below are written even when null.
        if (!p[1].isNull())
            rs["dspro"] = rotinas::TiraAcentos(ImpTexto(p[1]).left(40));
        if (!p[2].isNull())
            rs["un"] = rotinas::TiraAcentos(ImpTexto(p[2]));
        rs["cfop"] = QString::number(CsosnDaConversao(st));
        rs["peribt"] = 0;
        rs["custo"] = p[4];
        rs["margem"] = p[5];
        rs["venda"] = p[6];
        rs["cdgtin"] = p[7];
        rs.Update();
        ++(existe ? r.atualizados : r.adicionados);
    }
    t.Commit();
    return r;
}

// --- the free emitter's product export -------------------------------------------------------

namespace {

// The way back from CSOSN to CST, for emitters whose export lines carry the former. "202" gives
// "10" through its first digit; "102", "900" and an empty text give "00".
QString ImpCstDoCsosn(const QString& csosn)
{
    if (csosn == "400")
        return QStringLiteral("40");
    if (csosn == "500")
        return QStringLiteral("60");
    if (csosn.startsWith('2'))
        return QStringLiteral("10");
    return QStringLiteral("00");
}

// The export writes its prices with a point before four decimals, whatever the workstation's
// settings.
QString ImpPrecoDoEmissor(const QString& campo)
{
    bool ok = false;
    const double v = campo.trimmed().toDouble(&ok);
    if (!ok)
        return QStringLiteral("0");
    return QString::number(v, 'f', 4).replace('.', ',');
}

// Tells a real zero from the "0" that ImpPrecoDoEmissor returns for text it cannot read.
bool ImpPrecoLegivelEmissor(const QString& campo)
{
    bool ok = false;
    campo.trimmed().toDouble(&ok);
    return ok;
}

// Fills what the export leaves out, once per product, after its tax line has been read. The
// IsNumeric tests keep usable values and replace the rest, so a product without a tax line ends up
// with CSOSN 102, CST 00 and rate 0.
void ImpCompletaEmissor(produtos::CamposProduto& c, db::Recordset* indibt)
{
    // indibt may be null. Without it, or when the lookup gives no number, the fixed 32,09 below is
    // used.
    if (indibt && !c.ncm.isEmpty())
        c.peribt = produtos::PercentualIbpt(*indibt, c.ncm, c.origem == "0");
    if (!vb::IsNumeric(c.peribt))
        c.peribt = QStringLiteral("32,09");
    if (c.origem.isEmpty() || !c.origem[0].isDigit())
        c.origem = QStringLiteral("0");
    for (QString* z : {&c.rbc, &c.iva, &c.ipi, &c.pis, &c.cofins, &c.custo, &c.margem, &c.pfcp})
        *z = QStringLiteral("0");
    c.cstpis = c.cstcofins = QStringLiteral("99");
    if (!vb::IsNumeric(c.csosn))
        c.csosn = QStringLiteral("102");
    if (!vb::IsNumeric(c.st))
        c.st = QStringLiteral("00");
    if (!vb::IsNumeric(c.icms))
        c.icms = QStringLiteral("0");
    if (c.un.trimmed().isEmpty())
        c.un = QStringLiteral("UN");
    // The quantity is not read from the export, so imported products start without stock.
    c.qtde = QStringLiteral("0");
    for (QString* z : {&c.pglpp, &c.pgnn, &c.pgni, &c.vpart, &c.pesob, &c.pesol, &c.qtribicm, &c.icmadrem})
        *z = QStringLiteral("0");
}

}  // namespace

// Walks the lines holding one open product: an "I" line closes the previous product and opens the
// next, an "N" line adds taxes to the open one, and other lines are passed over.
std::vector<ProdutoEmissor> LeTxtEmissor(const QStringList& linhas, const QString& crt,
                                         db::Recordset* indibt)
{
    std::vector<ProdutoEmissor> saida;
    std::optional<ProdutoEmissor> atual;
    auto fecha = [&] {
        if (atual && !rotinas::SemChave(atual->campos.cdbarra)) {
            ImpCompletaEmissor(atual->campos, indibt);
            saida.push_back(*atual);
        }
        // Cleared whether or not the product was kept, so that a later "N" line cannot attach to
        // it.
        atual.reset();
    };
    for (int i = 0; i < linhas.size(); ++i) {
        const QString& s = linhas[i];
        const QStringList f = s.split('|');
        if (s.startsWith('I')) {
            fecha();
            atual.emplace();
            atual->linha = i + 1;
            auto& c = atual->campos;
            c.cdbarra = f.value(1);
            c.dspro = f.value(2).toUpper();
            c.cdgtin = f.value(3);
            c.ncm = f.value(4);
            c.un = f.value(7).toUpper();
            // An "I" line with fewer than nine fields leaves venda empty, which ImportaTxtEmissor
            // refuses as a missing price. A price that is there but unreadable is noted in
            // ilegivel, because its "0" would otherwise pass as a price.
            c.venda = f.size() > 8 ? ImpPrecoDoEmissor(f[8]) : QString();
            if (f.size() > 8 && !f[8].trimmed().isEmpty() && !ImpPrecoLegivelEmissor(f[8]))
                atual->ilegivel = QStringLiteral("preço de venda \"%1\" não é um número").arg(f[8].trimmed());
            if (c.ncm.trimmed().isEmpty())
                c.ncm = QStringLiteral("00");
        } else if (s.startsWith('N') && atual) {
            auto& c = atual->campos;
            if (f.size() > 2) {
                const QString o = f[2].trimmed();
                bool ok = false;
                const int n = o.toInt(&ok);
                // Going through a number normalises the text: "03" becomes "3". "9" or "X" becomes
                // "0" and is noted as unreadable, while a blank field becomes "0" without a note.
                c.origem = ok && n >= 0 && n <= 8 ? QString::number(n) : QStringLiteral("0");
                if (!o.isEmpty() && !(ok && n >= 0 && n <= 8) && atual->ilegivel.isEmpty()) {
                    atual->ilegivel = QStringLiteral("origem \"%1\" não é um código de 0 a 8").arg(o);
                    // Kept apart from linha because the fault is on the "N" line, not on the "I"
                    // line that opened the product. An earlier price fault is not overwritten, so
                    // the message and its line stay together.
                    atual->linhaIlegivel = i + 1;
                }
            }
            // Under Simples Nacional field 1 is the CSOSN and the CST is derived from it: "500"
            // gives "60". Otherwise field 1 is the CST, field 4 the rate, and the CSOSN is
            // derived: "20" gives "102".
            if (rotinas::SimplesNacional(crt)) {
                if (f.size() > 1)
                    c.csosn = f[1];
                c.st = ImpCstDoCsosn(c.csosn);
            } else {
                if (f.size() > 1)
                    c.st = f[1];
                if (f.size() > 4)
                    c.icms = f[4];
                c.csosn = CsosnDaEscolha(c.st);
            }
        }
    }
    // No "I" line follows the last product, so it is closed here; without this call it would be
    // lost.
    fecha();
    return saida;
}

Resultado ImportaTxtEmissor(const db::DatabasePtr& destino, const QString& arquivo,
                            const QString& crt, const QDate& hoje, const Progresso& progresso)
{
    QString falha;
    const auto linhas = text::ReadAllLines(arquivo, text::LineEnds::CrOrLf, &falha);
    if (!linhas)
        throw FonteInvalida(falha);
    ImpRecusaLinhaCortada(arquivo, *linhas);
    auto indibt = destino->OpenRecordset("select * from indibt order by ncm");
    const auto lidos = LeTxtEmissor(*linhas, crt, &indibt);

    // The import replaces the whole register: the file is checked to its end first, and a file
    // without products (a report picked by mistake) or with a product the register would refuse
    // changes nothing.
    if (lidos.empty())
        throw FonteInvalida(QStringLiteral("O arquivo ") + arquivo
                            + QStringLiteral(" não tem nenhum produto (linha \"I\") no formato da exportação do emissor."));
    for (const ProdutoEmissor& p : lidos) {
        const auto& c = p.campos;
        // A price fault sets no linhaIlegivel, so its message falls back on the product's own
        // line.
        if (!p.ilegivel.isEmpty())
            throw FonteInvalida(ImpRecusa(p.linhaIlegivel ? p.linhaIlegivel : p.linha, c.cdbarra + ": " + p.ilegivel + "."));
        QString motivo;
        if (c.dspro.trimmed().isEmpty())
            motivo = QStringLiteral("sem descrição");
        else if (c.venda.isEmpty())
            motivo = QStringLiteral("sem preço de venda");
        else if (!vb::IsNumeric(c.st) || !vb::IsNumeric(c.csosn) || !vb::IsNumeric(c.icms)
                 || !vb::IsNumeric(c.ncm))
            motivo = QStringLiteral("campo numérico inválido");
        if (!motivo.isEmpty())
            throw FonteInvalida(ImpRecusa(p.linha, c.cdbarra + ": " + motivo + "."));
    }

    Resultado r;
    db::Transaction t(destino);
    // Done after the checks and inside the transaction, so a product refused by GravaProduto
    // further down still restores the old register.
    r.excluidos = destino->Execute("delete from produtos");
    for (size_t i = 0; i < lidos.size(); ++i) {
        ImpAvanca(progresso, int(i), int(lidos.size()));
        const ProdutoEmissor& p = lidos[i];
        // A code the export repeats updates the product its first line added.
        produtos::CamposProduto campos = p.campos;
        // The register was emptied above, so a code found here came from an earlier line of this
        // file: three lines with one code count as one added and two updated.
        const auto achado = ImpProdutoDoCodigo(destino, campos.cdbarra);
        if (achado)
            campos.cdpro = QString::number(*achado);
        try {
            produtos::GravaProduto(destino, campos, hoje);
        } catch (const std::exception& e) {
            // Leaving rolls the deletion back with every product written before this one.
            throw FonteInvalida(ImpRecusa(p.linha, p.campos.cdbarra + ": " + QString::fromUtf8(e.what())));
        }
        ++(achado ? r.atualizados : r.adicionados);
    }
    t.Commit();
    return r;
}

// --- the single-product pick from a sibling stock table --------------------------------------

QString CsosnDaEscolha(const QString& cst)
{
    if (cst == "00" || cst == "20")
        return QStringLiteral("102");
    if (cst == "10" || cst == "30" || cst == "70")
        return QStringLiteral("202");
    if (cst == "60")
        return QStringLiteral("500");
    return QStringLiteral("400");
}

QString BancoDaEscolha(const QString& pastaPrograma, const QString& chave)
{
    // An unknown key gives an empty path without touching caminho.txt.
    const QString nome = chave == "0" ? QStringLiteral("dados.mdb") : chave == "1" ? QStringLiteral("papel.mdb") : QString();
    if (nome.isEmpty())
        return {};
    const QString arq = fs::Join(pastaPrograma, QStringLiteral("caminho.txt"));
    // The folder is taken from the last line of caminho.txt and converted from its Windows form
    // before the database is looked for in it.
    const auto ultima = text::LastLine(arq);
    if (!ultima)
        throw FonteInvalida(QStringLiteral("O arquivo ") + arq + QStringLiteral(" não pôde ser lido."));
    const QString pasta = fs::FromWindowsPath(ultima->trimmed());
    return ArquivoDaPasta(pasta, nome);
}

std::vector<LinhaEstoque> LeEstoqueIrmao(const QString& banco)
{
    // The order by dspro is what the description search of frmimportaproduto depends on. The
    // columns stand in the order of the LinhaEstoque fields filled below, so both must change
    // together.
    const auto linhas = ImpLeTudo(ImpAbreFonte(banco), "estoque", {"cdpro", "dspro", "un", "cf", "st", "Icms", "ipi", "qtde"},
                               "order by dspro");
    std::vector<LinhaEstoque> saida;
    saida.reserve(linhas.size());
    for (const QVariantList& l : linhas)
        saida.push_back({ImpTexto(l[0]), ImpTexto(l[1]), ImpTexto(l[2]), ImpTexto(l[3]), ImpTexto(l[4]), ImpTexto(l[5]),
                         ImpTexto(l[6]), ImpTexto(l[7])});
    return saida;
}

}  // namespace importacao
