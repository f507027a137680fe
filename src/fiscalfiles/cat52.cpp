#include "fiscalfiles/cat52.h"

#include "fiscalfiles/cnpj_leiaute.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/efd_registro.h"
#include "platform/text.h"
#include "platform/vb.h"

#include <QHash>
#include <QTime>
#include <memory>
#include <stdexcept>

namespace cat52 {

namespace {

// Characters Windows refuses in a file name; "/" and "\" would also lead to another folder.
bool NomeValido(const QString& texto)
{
    for (const QChar c : texto)
        if (c < u' ' || QStringView(u"/\\:*?\"<>|").contains(c))
            return false;
    return true;
}

QString Linha(const QStringList& campos)
{
    // A "|" or a line break inside a text would split the record: each becomes a blank.
    QStringList l;
    l.reserve(campos.size());
    for (const QString& c : campos)
        l << efd::Campo(c);
    return l.join(u'|');
}

QString Texto(db::Recordset& rs, const char* coluna)
{
    return rs[coluna].toString();
}

QString Aparado(db::Recordset& rs, const char* coluna)
{
    return vb::Trim(rs[coluna].toString());
}

// A column holding a number written through a mask; a text that holds no number is written
// as it stands, and a column without a value gives an empty field.
QString Mascara(const QVariant& valor, const QString& mascara)
{
    return valor.isValid() && !valor.isNull() ? vb::Format(valor, mascara) : QString();
}

// The nature of operation of the document's own CFOP, or "" when the register has none: a
// document never carries another one's nature.
class Naturezas {
public:
    explicit Naturezas(db::Database& dados) : dados_(dados) {}
    QString de(const QString& cfop)
    {
        auto it = cache_.constFind(cfop);
        if (it != cache_.constEnd())
            return *it;
        QString natop;
        if (!cfop.isEmpty()) {
            auto rs = dados_.OpenRecordset(QStringLiteral("select natop from cfops where cfop = ? order by cfop"),
                                           {cfop});
            if (!rs.Eof())
                natop = rs["natop"].toString();
        }
        cache_.insert(cfop, natop);
        return natop;
    }

private:
    db::Database& dados_;
    QHash<QString, QString> cache_;
};

// The direction and the recipient, which an invoice and its cancellation both carry; only the
// column of the street number differs.
void Destinatario(Documento& d, db::Recordset& rs, const char* colunaNumero)
{
    d.tipop = Texto(rs, "tipop");
    d.cpf = Texto(rs, "cpf");
    d.nmcli = Texto(rs, "nmcli");
    d.rua = Texto(rs, "rua");
    d.nr = Texto(rs, colunaNumero);
    d.bairro = Texto(rs, "bairro");
    d.cidade = Texto(rs, "cidade");
    d.uf = Texto(rs, "uf");
    d.cep = Texto(rs, "cep");
}

Documento DaNota(db::Recordset& nota, Naturezas& naturezas)
{
    Documento d;
    d.situacao = QStringLiteral("I");
    d.cfop = Texto(nota, "cfop1");
    d.natureza = naturezas.de(d.cfop);
    d.serie = Texto(nota, "serie");
    d.nfnr = nota["nfnr"].value();
    const QString hr = Texto(nota, "hr");
    d.emissao = DataTexto(nota["dte"].value()) + hr;
    d.saida = DataTexto(nota["dts"].value()) + hr;
    Destinatario(d, nota, "NRCLI");
    return d;
}

Documento DaCancelada(db::Recordset& c, Naturezas& naturezas)
{
    Documento d;
    d.situacao = QStringLiteral("C");
    d.motivo = Texto(c, "motivo");
    d.cfop = Texto(c, "cfop");
    // The invoice's cancellation keeps no CFOP of its own: the document cancelled is the
    // invoice, under the invoice's operation.
    if (vb::Trim(d.cfop).isEmpty())
        d.cfop = Texto(c, "cfopnota");
    d.natureza = naturezas.de(d.cfop);
    d.serie = Texto(c, "serie");
    d.nfnr = c["nfnr"].value();
    d.emissao = DataTexto(c["dtc"].value()) + Texto(c, "hrs");
    d.saida = d.emissao;
    Destinatario(d, c, "nr");
    // Nor an operation type: a cancelled sale is still an exit, as its invoice says.
    if (vb::Trim(d.tipop).isEmpty())
        d.tipop = Texto(c, "tipopnota");
    return d;
}

// Modelo1 in the selection's own terms.
const QString kModelo1 = QStringLiteral("coalesce(length(trim(%1Chave)), 0) <> 44");

db::Recordset NotasDoPeriodo(db::Database& dados, const QDate& inicio, const QDate& fim)
{
    // Both days included; a date stored with its time still falls on its day. Only model-1
    // invoices that were issued: an NF-e, a denied or voided number and one never sent are
    // not this file's, and a cancelled one is declared among the cancellations.
    return dados.OpenRecordset(QStringLiteral("select * from nf_dados where dte >= ? and dte < ? and ") +
                                   kModelo1.arg(QString()) +
                                   QStringLiteral(" and upper(trim(coalesce(ok, ''))) = 'S' order by dte"),
                               {db::DateIso(inicio), db::DateIso(fim.addDays(1))});
}

db::Recordset CanceladasDoPeriodo(db::Database& dados, const QDate& inicio, const QDate& fim)
{
    // The cancellation row keeps no key of its own: the invoice it cancels tells an NF-e.
    return dados.OpenRecordset(QStringLiteral("select c.*, (select d.cfop1 from nf_dados d where d.serie = c.serie and "
                                              "d.nfnr = c.nfnr) as cfopnota, (select d.tipop from nf_dados d where "
                                              "d.serie = c.serie and d.nfnr = c.nfnr) as tipopnota from nf_cancelada c "
                                              "where c.dtc >= ? and c.dtc < ? and ") +
                                   kModelo1.arg(QStringLiteral("c.")) +
                                   QStringLiteral(" and not exists (select 1 from nf_dados d where d.serie = c.serie "
                                                  "and d.nfnr = c.nfnr and not (") +
                                   kModelo1.arg(QStringLiteral("d.")) + QStringLiteral(")) order by c.dtc"),
                               {db::DateIso(inicio), db::DateIso(fim.addDays(1))});
}

// The file under its temporary name until conclui() renames it into place.
class Arquivo {
public:
    bool abre(const QString& caminho)
    {
        w_ = std::make_unique<text::TextWriter>();
        if (w_->open(caminho, text::OpenMode::Output, true))
            return true;
        erro_ = w_->errorText();
        w_.reset();
        return false;
    }
    void escreve(const QString& linha) { w_->Print(linha); }
    bool conclui(const std::function<QString(const QString& escrito)>& confere)
    {
        const bool ok = w_->Close(confere);
        if (!ok)
            erro_ = w_->errorText();
        w_.reset();
        return ok;
    }
    QString erro() const { return erro_; }

private:
    std::unique_ptr<text::TextWriter> w_;
    QString erro_;
};

// The customer's CNPJ of a document the layout can carry; one with letters stops the file
// (Escreve drops it) rather than go out cut to its digits.
const Documento& DocumentoCat52Aceito(const Documento& d)
{
    if (const QString recusa = leiautecnpj::RecusaCnpjComLetras(d.cpf, leiautecnpj::kLeiauteCat52); !recusa.isEmpty())
        throw std::runtime_error(recusa.toStdString());
    return d;
}

// Opens the file, writes record 10, lets corpo write the documents, closes with record 90.
// A database failure drops the temporary file and leaves any earlier file as it was.
Resultado Escreve(const QString& caminho, const QString& cnpj, const QDate& inicio, const QDate& fim,
                  const std::function<void(Arquivo&, Contagem&)>& corpo)
{
    Resultado r;
    if (const QString recusa = leiautecnpj::RecusaCnpjComLetras(cnpj, leiautecnpj::kLeiauteCat52); !recusa.isEmpty()) {
        r.erro = recusa;
        return r;
    }
    Arquivo a;
    if (!a.abre(caminho)) {
        r.erro = a.erro();
        return r;
    }
    try {
        a.escreve(Registro10(cnpj, inicio, fim));
        corpo(a, r.contagem);
        a.escreve(Registro90(r.contagem));
    } catch (const std::exception& e) {
        r.erro = QString::fromUtf8(e.what());
        return r;
    }
    // The file as written, against the layout, before it takes its name: one that fails leaves
    // the earlier file as it was.
    if (!a.conclui([](const QString& escrito) { return conferencia::Recusa(conferencia::Tipo::Cat52, escrito); })) {
        r.erro = a.erro();
        return r;
    }
    r.completo = true;
    return r;
}

}  // namespace

bool Modelo1(const QString& chave)
{
    return vb::Trim(chave).size() != 44;
}

QString NomeArquivo(const QString& cnpj, const QDate& inicio)
{
    const QString emissor = NomeValido(cnpj) ? cnpj : efd::Documento(cnpj);
    return emissor + QStringLiteral("M1") + QString::number(inicio.month()) + QString::number(inicio.year()) +
           QStringLiteral(".txt");
}

QString DigitosDocumento(const QString& cpf)
{
    // Masked or not, a CPF is its 11 digits and a CNPJ its 14; anything else (a foreign
    // customer's "EXTERIOR", a partial number) is no document. A CNPJ with letters keeps them,
    // so that the file's check refuses it as the layout does, never as another number cut to
    // its digits.
    const QString d = efd::Documento(cpf);
    return d.size() == 11 || d.size() == 14 ? d : QString();
}

QString DataTexto(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    if (valor.typeId() == QMetaType::QDate)
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    const QString s = valor.toString();
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        return s;
    QString texto = d.toString(QStringLiteral("dd/MM/yyyy"));
    const QTime t = QTime::fromString(s.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (t.isValid() && t != QTime(0, 0))
        texto += u' ' + t.toString(QStringLiteral("HH:mm:ss"));
    return texto;
}

QString Registro10(const QString& cnpj, const QDate& inicio, const QDate& fim)
{
    return Linha({QStringLiteral("10"), QStringLiteral("1,00"), efd::Digitos(cnpj),
                  inicio.toString(QStringLiteral("dd/MM/yyyy")), fim.toString(QStringLiteral("dd/MM/yyyy"))});
}

QString Registro20(const Documento& d)
{
    return Linha({QStringLiteral("20"), d.situacao, vb::Trim(d.motivo), vb::Trim(d.natureza), vb::Trim(d.serie),
                  Mascara(d.nfnr, QStringLiteral("#########")), d.emissao, d.saida,
                  d.tipop.startsWith(u'0') ? QStringLiteral("1") : QStringLiteral("0"), d.cfop, {}, {},
                  vb::Trim(DigitosDocumento(d.cpf)), vb::Trim(d.nmcli), vb::Trim(d.rua), vb::Trim(d.nr), {},
                  vb::Trim(d.bairro), vb::Trim(d.cidade), vb::Trim(d.uf), vb::Trim(d.cep), {}, {}, {}, {}});
}

QString Registro30(db::Recordset& item)
{
    return Linha({QStringLiteral("30"), Aparado(item, "cdbarra"),
                  Aparado(item, "dspro") + QStringLiteral(" CFOP ") + Texto(item, "cfop"), {}, Aparado(item, "un"),
                  efd::Valor(item["qtde"].value(), QStringLiteral("######0.0000")),
                  efd::Valor(item["vru"].value(), QStringLiteral("##########0.0000")),
                  efd::Valor(item["vrt"].value(), QStringLiteral("########0.00")),
                  Mascara(item["st"].value(), QStringLiteral("000")),
                  efd::Valor(item["Icms"].value(), QStringLiteral("##0.00")), {}, {}});
}

QString Registro40(db::Recordset& nota)
{
    const QString zero = QStringLiteral("0,00");
    const QString total = efd::Valor(nota["vrnf"].value(), QStringLiteral("########0.00"));
    return Linha({QStringLiteral("40"), total, efd::Valor(nota["vricms"].value(), QStringLiteral("#########0.00")),
                  zero, zero,
                  efd::Valor(nota["vrnf"].toDouble() + nota["VRDESC"].toDouble(), QStringLiteral("########0.00")),
                  zero, zero, efd::Valor(nota["VRDESC"].value(), QStringLiteral("#########0.00")),
                  efd::Valor(nota["vripi"].value(), QStringLiteral("#####0.00")), zero, total, {}, {}, {}});
}

QString Registro50()
{
    QStringList l = {QStringLiteral("50"), QStringLiteral("0")};
    for (int i = 3; i <= 14; ++i)
        l << QString();
    l << QStringLiteral("0,000") << QStringLiteral("0,000");
    return Linha(l);
}

QString Registro60()
{
    return Linha({QStringLiteral("60"), {}, {}, {}});
}

QString Registro90(const Contagem& c)
{
    const auto n = [](int v) { return QStringLiteral("%1").arg(v, 5, 10, QChar(u'0')); };
    return Linha({QStringLiteral("90"), n(c.r20), n(c.r30), n(c.r40), n(c.r50), n(c.r60)});
}

Resultado Gera(db::Database& dados, const QString& cnpj, const QDate& inicio, const QDate& fim,
               const QString& caminho, const Progresso& progresso)
{
    return Escreve(caminho, cnpj, inicio, fim, [&](Arquivo& a, Contagem& c) {
        Naturezas naturezas(dados);
        auto notas = NotasDoPeriodo(dados, inicio, fim);
        auto canceladas = CanceladasDoPeriodo(dados, inicio, fim);
        const int total = notas.RecordCount() + canceladas.RecordCount();
        int feitos = 0;
        for (; !notas.Eof(); notas.MoveNext()) {
            ++c.r20;
            a.escreve(Registro20(DocumentoCat52Aceito(DaNota(notas, naturezas))));
            auto itens = dados.OpenRecordset(QStringLiteral("select * from nf_corpo where nfnr = ? and serie = ?"),
                                             {notas["nfnr"].value(), notas["serie"].value()});
            for (; !itens.Eof(); itens.MoveNext()) {
                ++c.r30;
                a.escreve(Registro30(itens));
            }
            ++c.r40;
            a.escreve(Registro40(notas));
            ++c.r50;
            a.escreve(Registro50());
            ++c.r60;
            a.escreve(Registro60());
            if (progresso)
                progresso(++feitos, total);
        }
        for (; !canceladas.Eof(); canceladas.MoveNext()) {
            ++c.r20;
            a.escreve(Registro20(DocumentoCat52Aceito(DaCancelada(canceladas, naturezas))));
            if (progresso)
                progresso(++feitos, total);
        }
    });
}

Resultado GeraCancelamento(db::Database& dados, const QString& cnpj, const QDate& inicio, const QDate& fim,
                           const QString& justificativa, const QString& serie, const QString& caminho,
                           const Progresso& progresso)
{
    return Escreve(caminho, cnpj, inicio, fim, [&](Arquivo& a, Contagem& c) {
        Naturezas naturezas(dados);
        auto notas = NotasDoPeriodo(dados, inicio, fim);
        const int total = notas.RecordCount();
        for (; !notas.Eof(); notas.MoveNext()) {
            Documento d = DaNota(notas, naturezas);
            d.situacao = QStringLiteral("C");
            d.motivo = justificativa;
            d.serie = serie;
            ++c.r20;
            a.escreve(Registro20(DocumentoCat52Aceito(d)));
            if (progresso)
                progresso(c.r20, total);
        }
    });
}

}  // namespace cat52
