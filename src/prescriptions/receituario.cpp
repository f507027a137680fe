#include "prescriptions/receituario.h"

#include "platform/clock.h"
#include "platform/vb.h"

namespace receituario {

namespace {

constexpr const char* kTexto = "TEXT COLLATE NOCASE";
constexpr const char* kNumero = "REAL";
constexpr const char* kData = "TEXT";

struct Coluna {
    const char* nome;
    const char* tipo;
};

struct Tabela {
    const char* nome;
    std::vector<Coluna> colunas;
    QStringList indices;  // CREATE ... INDEX IF NOT EXISTS
};

const Tabela& TabelaArtigos()
{
    // Every lookup of a booklet is by its number, also on each keystroke of the ART window.
    static const Tabela t{"Artigos",
                          {{"Nra", kTexto}, {"Dt", kData}, {"Qtde", kNumero}, {"Usado", kNumero},
                           {"Nrec", kTexto}, {"reci", kNumero}, {"recf", kNumero}, {"Saldo", kNumero}},
                          {"CREATE UNIQUE INDEX IF NOT EXISTS Artigos_nra ON Artigos (Nra)"}};
    return t;
}

const Tabela& TabelaReceitas()
{
    static const Tabela t{
        "Receitas",
        {{"CodEmp", kTexto}, {"Codigo", kTexto}, {"NomCom", kTexto}, {"Cultur", kTexto},
         {"Diagno", kTexto}, {"GrQuim", kTexto}, {"Classe", kTexto}, {"UniAre", kTexto},
         {"AreaRe", kNumero}, {"Concen", kTexto}, {"Dosage", kTexto}, {"Carenc", kTexto},
         {"Formul", kTexto}, {"Modali", kTexto}, {"Antid1", kTexto}, {"Antid2", kTexto},
         {"Antid3", kTexto}, {"Preca1", kTexto}, {"Preca2", kTexto}, {"Socor1", kTexto},
         {"Socor2", kTexto}, {"Adver1", kTexto}, {"Adver2", kTexto}, {"Sobra1", kTexto},
         {"Sobra2", kTexto}, {"Prote1", kTexto}, {"Prote2", kTexto}},
        {"CREATE INDEX IF NOT EXISTS receitas_codigo ON receitas (codigo)",
         "CREATE UNIQUE INDEX IF NOT EXISTS receitas_chave ON receitas (codigo, cultur)"}};
    return t;
}

const Tabela& TabelaProfResp()
{
    static const Tabela t{"ProfResp",
                          {{"Nome", kTexto}, {"Cpf", kTexto}, {"Crea", kTexto}, {"Rua", kTexto}},
                          {}};
    return t;
}

const Tabela& TabelaHistImpRec()
{
    // The pending list and the extract look a product of an invoice up.
    static const Tabela t{"HistImpRec",
                          {{"NfNr", kTexto}, {"NrRec", kTexto}, {"NrArt", kTexto}, {"DtImp", kData},
                           {"CodMat", kTexto}},
                          {"CREATE INDEX IF NOT EXISTS HistImpRec_nota ON HistImpRec (NfNr, CodMat)"}};
    return t;
}

bool GaranteTabela(db::Database& dados, const Tabela& t)
{
    QStringList defs;
    for (const Coluna& c : t.colunas)
        defs << QStringLiteral("%1 %2").arg(c.nome, c.tipo);
    const QString nome = QString::fromLatin1(t.nome);
    bool mudou = dados.EnsureSchema(QStringLiteral("select * from %1 where 0").arg(nome),
                                    {QStringLiteral("CREATE TABLE %1 (%2)").arg(nome, defs.join(", "))});
    // A file made before the table had all its columns gets the missing ones.
    for (const Coluna& c : t.colunas)
        mudou |= dados.EnsureSchema(QStringLiteral("select %1 from %2 where 0").arg(c.nome, nome),
                                    {QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(nome, c.nome, c.tipo)});
    for (const QString& indice : t.indices) {
        try {
            dados.Execute(indice);
        } catch (const db::DbError& e) {
            // Rows kept twice before the index existed: the windows still keep the key.
            if (e.kind() != db::ErrorKind::Constraint)
                throw;
        }
    }
    return mudou;
}

QString TextoNumero(const QVariant& v) { return vb::CStr(v); }

Modelo LeLinha(db::Recordset& rs)
{
    Modelo m;
    m.codigo = rs["codigo"].toString();
    m.cultur = rs["cultur"].toString();
    for (const QString& c : ColunasModelo()) {
        const db::Field f = rs[c];
        if (f.IsNull())
            m.campos.emplace_back(std::nullopt);
        else if (c.compare(QLatin1String("AreaRe"), Qt::CaseInsensitive) == 0)
            m.campos.emplace_back(TextoNumero(f.value()));
        else
            m.campos.emplace_back(f.toString());
    }
    return m;
}

}  // namespace

bool CriaTabelaArtigos(db::Database& dados) { return GaranteTabela(dados, TabelaArtigos()); }
bool CriaTabelaReceitas(db::Database& dados) { return GaranteTabela(dados, TabelaReceitas()); }
bool CriaTabelaProfResp(db::Database& dados) { return GaranteTabela(dados, TabelaProfResp()); }
bool CriaTabelaHistImpRec(db::Database& dados) { return GaranteTabela(dados, TabelaHistImpRec()); }

QStringList ColunasTabela(const QString& tabela)
{
    for (const Tabela* t : {&TabelaArtigos(), &TabelaReceitas(), &TabelaProfResp(), &TabelaHistImpRec()}) {
        if (tabela.compare(QLatin1String(t->nome), Qt::CaseInsensitive) != 0)
            continue;
        QStringList out;
        for (const Coluna& c : t->colunas)
            out << QString::fromLatin1(c.nome);
        return out;
    }
    return {};
}

const QStringList& ColunasModelo()
{
    static const QStringList c = {"AreaRe", "UniAre", "Diagno", "NomCom", "GrQuim", "Classe",
                                  "Dosage", "Carenc", "Concen", "Formul", "Modali", "Antid1",
                                  "Antid2", "Antid3", "Preca1", "Preca2", "Socor1", "Socor2",
                                  "Adver1", "Adver2", "Sobra1", "Sobra2", "Prote1", "Prote2"};
    return c;
}

QString Modelo::campo(const QString& coluna) const
{
    const qsizetype i = ColunasModelo().indexOf(coluna, Qt::CaseInsensitive);
    if (i < 0 || i >= static_cast<qsizetype>(campos.size()) || !campos[i])
        return {};
    return *campos[i];
}

std::optional<Modelo> ProcuraModelo(db::Database& dados, const QString& codigo, const QString& cultur)
{
    auto rs = dados.OpenRecordset(QStringLiteral("select * from receitas where codigo = ? and cultur = ?"),
                                  {codigo, cultur});
    if (rs.Eof())
        return std::nullopt;
    return LeLinha(rs);
}

QStringList CulturasDoCodigo(db::Database& dados, const QString& codigo)
{
    QStringList out;
    auto rs = dados.OpenRecordset(QStringLiteral("select cultur from receitas where codigo = ? order by cultur"),
                                  {codigo});
    for (; !rs.Eof(); rs.MoveNext())
        out << rs["cultur"].toString();
    return out;
}

std::vector<Modelo> LeModelos(db::Database& origem)
{
    // Naming every column makes a library of another layout fail here, before any row is used.
    QStringList cols = {"codigo", "cultur"};
    cols << ColunasModelo();
    auto rs = origem.OpenRecordset(
        QStringLiteral("select %1 from receitas order by nomcom, cultur").arg(cols.join(", ")));
    std::vector<Modelo> out;
    for (; !rs.Eof(); rs.MoveNext())
        out.push_back(LeLinha(rs));
    return out;
}

ResultadoGravacao GravaModelo(db::Database& dados, const ModeloDigitado& m)
{
    const QStringList& cols = ColunasModelo();
    QVariantList valores;
    for (int i = 0; i < cols.size(); ++i) {
        const QString texto = i < m.campos.size() ? m.campos[i] : QString();
        if (i == 0) {  // areare
            if (vb::Trim(texto).isEmpty())
                valores << QVariant();
            else if (const auto area = vb::NumeroDigitado(texto))
                valores << *area;
            else
                throw db::DbError(db::ErrorKind::InvalidOperation,
                                  QStringLiteral("A área \"%1\" não é um número.").arg(texto));
        } else {
            valores << texto;
        }
    }
    db::Transaction t(dados.shared_from_this());
    const QVariant rid = dados.Scalar(QStringLiteral("select rowid from receitas where codigo = ? and cultur = ?"),
                                      {m.codigo, m.cultur});
    ResultadoGravacao r;
    if (rid.isValid()) {
        QStringList sets = {"cultur = ?"};
        for (const QString& c : cols)
            sets << c + " = ?";
        QVariantList p = {m.cultur};
        p << valores << rid;
        dados.Execute(QStringLiteral("update receitas set %1 where rowid = ?").arg(sets.join(", ")), p);
        r = ResultadoGravacao::Alterado;
    } else {
        QStringList nomes = {"codigo", "cultur"};
        nomes << cols;
        QVariantList p = {m.codigo, m.cultur};
        p << valores;
        dados.Execute(QStringLiteral("insert into receitas (%1) values (%2)")
                          .arg(nomes.join(", "), QStringList(nomes.size(), "?").join(", ")),
                      p);
        r = ResultadoGravacao::Incluido;
    }
    t.Commit();
    return r;
}

bool ExcluiModelo(db::Database& dados, const QString& codigo, const QString& cultur)
{
    return dados.Execute(QStringLiteral("delete from receitas where codigo = ? and cultur = ?"),
                         {codigo, cultur}) > 0;
}

bool ArtValida(const ArtDigitada& a)
{
    return vb::IsNumeroDigitado(a.reci) && vb::IsNumeroDigitado(a.recf) && !vb::Trim(a.nra).isEmpty() &&
           vb::DataDigitada(a.data, clk::Date()) && vb::IsNumeroDigitado(a.qtde);
}

std::optional<Booklet> ProcuraArt(db::Database& dados, const QString& nra)
{
    auto rs = dados.OpenRecordset(QStringLiteral("select qtde, dt from artigos where nra = ?"), {nra});
    if (rs.Eof())
        return std::nullopt;
    Booklet b;
    b.qtde = rs["qtde"].toDouble();
    b.dt = QDate::fromString(rs["dt"].toString().left(10), Qt::ISODate);
    return b;
}

static ResultadoGravacao GravaArtUmaVez(db::Database& dados, const ArtDigitada& a)
{
    const double qtde = vb::CNumeroDigitado(a.qtde);
    const double reci = vb::CNumeroDigitado(a.reci);
    const double recf = vb::CNumeroDigitado(a.recf);
    const QString dt = db::DateIso(*vb::DataDigitada(a.data, clk::Date()));
    db::Transaction t(dados.shared_from_this());
    auto rs = dados.OpenRecordset(QStringLiteral("select rowid as rid, usado from artigos where nra = ?"), {a.nra});
    ResultadoGravacao r;
    if (!rs.Eof()) {
        const double usado = rs["usado"].toDouble();
        const QVariant rid = rs["rid"].value();
        rs.Close();
        dados.Execute(QStringLiteral("update artigos set qtde = ?, saldo = ?, reci = ?, recf = ?, dt = ? "
                                     "where rowid = ?"),
                      {qtde, qtde - usado, reci, recf, dt, rid});
        r = ResultadoGravacao::Alterado;
    } else {
        rs.Close();
        dados.Execute(QStringLiteral("insert into artigos (nra, dt, qtde, usado, nrec, reci, recf, saldo) "
                                     "values (?, ?, ?, 0, ?, ?, ?, ?)"),
                      {a.nra, dt, qtde, vb::Trim(a.reci), reci, recf, qtde});
        r = ResultadoGravacao::Incluido;
    }
    t.Commit();
    return r;
}

ResultadoGravacao GravaArt(db::Database& dados, const ArtDigitada& a)
{
    // Another workstation's short writes may keep the file a while: tried again whole.
    return db::Repete(dados.shared_from_this(), [&] { return GravaArtUmaVez(dados, a); });
}

Profissional LeProfissional(db::Database& dados)
{
    Profissional p;
    auto rs = dados.OpenRecordset(QStringLiteral("select nome, cpf, crea, rua from profresp order by rowid limit 1"));
    if (!rs.Eof()) {
        p.nome = rs["nome"].toString();
        p.cpf = rs["cpf"].toString();
        p.crea = rs["crea"].toString();
        p.rua = rs["rua"].toString();
    }
    return p;
}

static ResultadoGravacao GravaProfissionalUmaVez(db::Database& dados, const Profissional& p)
{
    db::Transaction t(dados.shared_from_this());
    const QVariant rid = dados.Scalar(QStringLiteral("select rowid from profresp order by rowid limit 1"));
    ResultadoGravacao r;
    if (rid.isValid()) {
        dados.Execute(QStringLiteral("update profresp set nome = ?, cpf = ?, crea = ?, rua = ? where rowid = ?"),
                      {p.nome, p.cpf, p.crea, p.rua, rid});
        r = ResultadoGravacao::Alterado;
    } else {
        dados.Execute(QStringLiteral("insert into profresp (nome, cpf, crea, rua) values (?, ?, ?, ?)"),
                      {p.nome, p.cpf, p.crea, p.rua});
        r = ResultadoGravacao::Incluido;
    }
    t.Commit();
    return r;
}

ResultadoGravacao GravaProfissional(db::Database& dados, const Profissional& p)
{
    return db::Repete(dados.shared_from_this(), [&] { return GravaProfissionalUmaVez(dados, p); });
}

}  // namespace receituario
