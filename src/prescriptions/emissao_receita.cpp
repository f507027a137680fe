#include "prescriptions/emissao_receita.h"

#include "platform/fs.h"
#include "platform/vb.h"
#include "prescriptions/receituario.h"
#include "reports/historico_nfs.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <algorithm>

namespace receituario {

namespace {

// A prescription holds at most five products.
constexpr int kProdutosPorReceita = 5;

QString Corta(const QString& s, int n) { return vb::Left(vb::Trim(s), n); }

struct LinhaEntrega {
    LinhaEmissao linha;
    Modelo modelo;
};

}  // namespace

CabecalhoNota LeCabecalhoNota(db::Database& dados, const QString& nfnr)
{
    CabecalhoNota c;
    auto rs = dados.OpenRecordset(
        QStringLiteral("select serie, dte, cdcli, nmcli, rua, cidade, uf, cep from nf_dados where nfnr = ? "
                       "order by serie limit 1"),
        {nfnr});
    if (rs.Eof())
        return c;
    c.achado = true;
    c.serie = rs["serie"].toString();
    const QDate d = QDate::fromString(rs["dte"].toString().left(10), Qt::ISODate);
    c.dte = d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : rs["dte"].toString();
    c.cdcli = vb::CStr(rs["cdcli"].value());
    c.nmcli = rs["nmcli"].toString();
    c.rua = rs["rua"].toString();
    c.cidade = rs["cidade"].toString();
    c.uf = rs["uf"].toString();
    c.cep = rs["cep"].toString();
    return c;
}

std::vector<ItemNota> ItensComModelo(db::Database& dados, const QString& nfnr, const CabecalhoNota& cab)
{
    QString sql = QStringLiteral("select cdbarra, dspro, qtde from nf_corpo where nfnr = ?");
    QVariantList p = {nfnr};
    if (cab.achado) {
        sql += QStringLiteral(" and coalesce(serie, '') = ?");
        p << cab.serie;
    }
    sql += QStringLiteral(" and exists (select 1 from receitas r where r.codigo = nf_corpo.cdbarra) order by dspro");
    std::vector<ItemNota> out;
    for (auto rs = dados.OpenRecordset(sql, p); !rs.Eof(); rs.MoveNext())
        out.push_back({rs["cdbarra"].toString(), rs["dspro"].toString(), rs["qtde"].toDouble()});
    return out;
}

QString LinhaLista(const ItemNota& item, const QString& cultura)
{
    return histnfs::Junta({histnfs::Texto(item.codigo, 13), histnfs::Texto(item.descricao, 40),
                           histnfs::Texto(vb::CStr(item.qtde), 10), histnfs::Texto(cultura, 30)});
}

QString AreaProposta(db::Database& dados, const QString& codigo, const QString& cultura, const QString& quantidade)
{
    const auto m = ProcuraModelo(dados, vb::Trim(codigo), vb::Trim(cultura));
    if (!m)
        return {};
    const double area = vb::IsNumeric(m->campo("AreaRe")) ? vb::CDbl(m->campo("AreaRe")) : 0.0;
    const double qtde = vb::NumeroDigitado(quantidade).value_or(0.0);
    return vb::CStr(area * qtde) + " " + m->campo("UniAre");
}

ResultadoEmissao EmiteReceitas(db::Database& dados, db::Database& entrega, const PedidoEmissao& p,
                               const QDate& hoje)
{
    db::Transaction td(dados.shared_from_this());
    auto art = dados.OpenRecordset(
        QStringLiteral("select rowid as rid, nrec, saldo, usado, reci, recf from artigos where nra = ?"), {p.nra});
    if (art.Eof())
        throw EmissaoRecusada("Escolha um Artigo com saldo antes de confirmar.");
    // Checked inside the write transaction: a booklet never goes below zero, also when two
    // workstations issue from it at once.
    if (art["saldo"].toDouble() < 1)
        throw EmissaoRecusada("Seu saldo esgotou!");
    const QVariant rid = art["rid"].value();
    const QString nrecLido = art["nrec"].toString();
    const double saldo = art["saldo"].toDouble();
    const double usado = art["usado"].toDouble();
    const double reci = art["reci"].toDouble(), recf = art["recf"].toDouble();
    art.Close();
    double nrec = vb::IsNumeric(nrecLido) ? vb::CDbl(nrecLido) : 0.0;
    // The heading carries the booklet's last number as this transaction read it: the one shown
    // may be stale when another workstation issued from the same booklet meanwhile.
    const bool mostradoAtual = vb::IsNumeric(p.nrrecMostrado) && vb::CDbl(p.nrrecMostrado) == nrec;
    const QString nrrecCabecalho = mostradoAtual                        ? p.nrrecMostrado
                                   : p.nrrecMostrado.startsWith(u'0') ? vb::Format(nrec, "0000")
                                                                        : vb::CStr(nrec);

    // The template of each line; a line without one adds nothing. Rows go out by crop and
    // commercial name, and each crop starts a new prescription.
    std::vector<LinhaEntrega> linhas;
    QStringList culturas;
    for (const LinhaEmissao& l : p.linhas) {
        auto m = ProcuraModelo(dados, vb::Trim(l.codigo), vb::Trim(l.cultura));
        if (!m)
            continue;
        const QString cultura = vb::Trim(l.cultura);
        if (!culturas.contains(cultura, Qt::CaseInsensitive))
            culturas << cultura;
        linhas.push_back({l, *m});
    }
    std::stable_sort(linhas.begin(), linhas.end(), [](const LinhaEntrega& a, const LinhaEntrega& b) {
        const int c = a.modelo.cultur.compare(b.modelo.cultur, Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        return a.modelo.campo("NomCom").compare(b.modelo.campo("NomCom"), Qt::CaseInsensitive) < 0;
    });

    // The prescriptions this issue takes, counted by the rule that numbers them below: the
    // booklet must cover every one of them, from its first number to its last.
    int receitas = 0;
    {
        QString cultura;
        int naReceita = 0;
        for (const LinhaEntrega& le : linhas) {
            if (receitas == 0 || le.modelo.cultur.compare(cultura, Qt::CaseInsensitive) != 0 ||
                naReceita == kProdutosPorReceita) {
                ++receitas;
                naReceita = 0;
                cultura = le.modelo.cultur;
            }
            ++naReceita;
        }
    }
    // A booklet none of whose prescriptions was issued starts at its first number (its stored
    // number is that first one); afterwards it goes on after the last one issued.
    const double primeira = usado <= 0 && reci > 0 ? reci : std::max(nrec + 1, reci);
    const double ultima = primeira + receitas - 1;
    if (receitas > 0 && (receitas > saldo || (recf > 0 && ultima > recf)))
        throw EmissaoRecusada(
            QStringLiteral("O talão da ART %1 não cobre as %2 receitas desta nota: restam %3 (receitas %4 a %5).\r\n"
                           "Nenhuma receita foi emitida. Escolha outra ART.")
                .arg(p.nra, vb::CStr(receitas), vb::CStr(std::max(0.0, std::min(saldo, recf > 0 ? recf - primeira + 1 : saldo))),
                     vb::CStr(primeira), vb::CStr(recf > 0 ? recf : primeira + saldo - 1))
                .toStdString());
    nrec = primeira - 1;

    db::Transaction te(entrega.shared_from_this());
    for (const char* t : {"IdRec", "Culturas", "receitas"})
        entrega.Execute(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    auto empresa = dados.OpenRecordset(QStringLiteral("select cidade, rua, nr from empresa limit 1"));
    QString cidems, ruaems;
    if (!empresa.Eof()) {
        cidems = vb::Left(empresa["cidade"].toString(), 50);
        ruaems = vb::Left(empresa["rua"].toString(), 39) + "," + vb::Left(empresa["nr"].toString(), 10);
    }
    entrega.Execute(
        QStringLiteral("insert into IdRec (nrrec, dtems, nrart, cidems, ruaems, nmcli, ruacli, cidcli, ufcli, cepcli) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {nrrecCabecalho, p.nota.dte, p.nra, cidems, ruaems,
         vb::Trim(p.nota.cdcli) + " " + Corta(p.nota.nmcli, 42), Corta(p.nota.rua, 50), Corta(p.nota.cidade, 50),
         Corta(p.nota.uf, 2), Corta(p.nota.cep, 8)});
    for (const QString& c : culturas)
        entrega.Execute(QStringLiteral("insert into Culturas (nmcultura) values (?)"), {c});

    ResultadoEmissao r;
    const QString epoca = vb::Trim(p.epoca).isEmpty() ? QStringLiteral("IMEDIATA") : p.epoca;
    QString culturaAtual;
    int naReceita = 0;
    for (const LinhaEntrega& le : linhas) {
        const bool novaCultura = r.numeros.isEmpty() || le.modelo.cultur.compare(culturaAtual, Qt::CaseInsensitive) != 0;
        if (novaCultura || naReceita == kProdutosPorReceita) {
            nrec += 1;
            r.numeros << vb::CStr(nrec);
            naReceita = 0;
            culturaAtual = le.modelo.cultur;
        }
        ++naReceita;
        const QString numero = r.numeros.last();
        const Modelo& m = le.modelo;
        const double qtde = vb::IsNumeric(le.linha.quantidade) ? vb::CDbl(le.linha.quantidade) : 0.0;
        entrega.Execute(
            QStringLiteral("insert into receitas (cdpro, nmcultura, dsprincat, dsdiag, dspro, dosagem, nrapl, "
                           "carencia, Area, qtde, modoapl, epoca, nrrec) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {vb::Trim(le.linha.codigo), vb::Left(m.cultur, 50), vb::Left(m.campo("Concen"), 50),
             vb::Left(m.campo("Diagno"), 50), vb::Left(m.campo("NomCom"), 50), vb::Left(m.campo("Dosage"), 20),
             vb::Left(le.linha.nrapl, 10), vb::Left(m.campo("Carenc"), 10), le.linha.area,
             vb::Format(qtde, "###,##0.0000"), vb::Trim(m.campo("Modali")), epoca, numero});
        dados.Execute(QStringLiteral("insert into HistImpRec (NfNr, NrRec, NrArt, DtImp, CodMat) values (?, ?, ?, ?, ?)"),
                      {p.nfnr, numero, p.nra, db::DateIso(hoje), vb::Trim(le.linha.codigo)});
    }
    r.ultimoNrec = vb::CStr(nrec);
    // Each prescription is one of the booklet's.
    const int tomadas = int(r.numeros.size());
    if (tomadas > 0)
        dados.Execute(QStringLiteral("update artigos set nrec = ?, usado = coalesce(usado, 0) + ?, "
                                     "saldo = coalesce(qtde, 0) - (coalesce(usado, 0) + ?) where rowid = ?"),
                      {r.ultimoNrec, tomadas, tomadas, rid});
    r.saldo = dados.Scalar(QStringLiteral("select saldo from artigos where rowid = ?"), {rid}).toDouble();
    te.Commit();
    td.Commit();
    return r;
}

QString ProgramaImpressoraReceita()
{
    const auto linha = settings::FirstLine(Var.PastaPrograma, QStringLiteral("receita.ini"));
    if (linha && !linha->trimmed().isEmpty())
        return fs::Resolve(fs::FromWindowsPath(linha->trimmed()));
    return Var.PastaPrograma + QStringLiteral("Lomvarie.exe");
}

}  // namespace receituario
