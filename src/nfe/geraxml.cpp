// The NF-e request: its frame (target by emission mode, head and closing lines), the
// identification with the referenced documents, issuer and recipient, totals, transport,
// instalments, payment means and additional information. The items are in
// geraxml_itens.cpp and their ICMS groups in geraxml_icms.cpp.
#include "nfe/geraxml.h"
#include "registers/tabibge.h"
#include "shell/inscricao_estadual.h"
#include "nfe/registro_emissao.h"
#include "nfe/estado_nfe.h"
#include "nfe/geraxml_interno.h"

#include "invoice/chave_acesso.h"
#include "invoice/regras_nota.h"
#include "invoice/saida_quadro.h"
#include "nfe/acoes_nfe.h"
#include "nfe/esquema_pedido.h"
#include "nfe/monitor_pastas.h"
#include "nfe/regras_pedido.h"
#include "nfe/vigencia_regras.h"
#include "nfe/entregas_nfe.h"
#include "platform/clock.h"
#include "platform/digesto_xml.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace nfe {

namespace detail {

namespace {

const QString kCrLf = QStringLiteral("\r\n");  // line break of the dialogs' texts
using dlg::kATENCAO;

QString Primeiro(const QString& texto) { return vb::Left(vb::Trim(texto), 1); }

// The weights and other numbers the invoice window keeps as text: "12.500" as it stores
// them, or "12,5" as a clerk types them.
std::optional<double> NumeroTexto(const QString& texto)
{
    const QString t = vb::Trim(texto);
    if (t.isEmpty())
        return std::nullopt;
    if (t.contains(QLatin1Char(','))) {
        if (!vb::IsNumeric(t))
            return std::nullopt;
        return vb::CDbl(t);
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Number and text forms

double Arredonda(double v, int decimais)
{
    if (!std::isfinite(v))
        return 0;
    return vb::RoundHalfUp(v, decimais);
}

qint64 Centavos(double v) { return std::llround(Arredonda(v, 2) * 100); }

int TamanhoMaximo(QStringView tag)
{
    // The texts the writer emits whose layout type is bounded by a length; the others hold
    // codes, dates or values of a closed list, which a cut would not make valid.
    static const QHash<QString, int> tamanhos = {
        {QStringLiteral("natOp"), 60},       {QStringLiteral("xNome"), 60},
        {QStringLiteral("xFant"), 60},       {QStringLiteral("xLgr"), 60},
        {QStringLiteral("nro"), 60},         {QStringLiteral("xCpl"), 60},
        {QStringLiteral("xBairro"), 60},     {QStringLiteral("xMun"), 60},
        {QStringLiteral("xPais"), 60},       {QStringLiteral("IM"), 15},
        {QStringLiteral("cProd"), 60},       {QStringLiteral("xProd"), 120},
        {QStringLiteral("uCom"), 6},         {QStringLiteral("uTrib"), 6},
        {QStringLiteral("xPed"), 15},        {QStringLiteral("nDI"), 15},
        {QStringLiteral("xLocDesemb"), 60},  {QStringLiteral("cExportador"), 60},
        {QStringLiteral("cFabricante"), 60}, {QStringLiteral("descANP"), 95},
        {QStringLiteral("xEnder"), 60},      {QStringLiteral("esp"), 60},
        {QStringLiteral("marca"), 60},       {QStringLiteral("nVol"), 60},
        {QStringLiteral("nFat"), 60},        {QStringLiteral("nDup"), 60},
        {QStringLiteral("infCpl"), 5000},    {QStringLiteral("xTexto"), 60},
        {QStringLiteral("infAdProd"), 500},  {QStringLiteral("xLocExporta"), 60},
        {QStringLiteral("idCadIntTran"), 60},
    };
    return tamanhos.value(tag.toString(), 0);
}

QString CortaTexto(QStringView tag, const QString& texto)
{
    const int maximo = TamanhoMaximo(tag);
    if (maximo <= 0 || texto.size() <= maximo)
        return texto;
    return vb::RTrim(texto.left(maximo));
}

QString Valor(double v, int decimais) { return ValorPonto(v, decimais); }

QString ValorMinMax(double v, int minimo, int maximo)
{
    QString s = Valor(v, maximo);
    int decimais = maximo;
    while (decimais > minimo && s.endsWith(QLatin1Char('0'))) {
        s.chop(1);
        --decimais;
    }
    if (decimais == 0 && s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QString Xml(const QString& texto) { return EscapaXml(texto); }

QString Digitos(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

QString DocumentoXml(const QString& texto)
{
    return text::DocumentoSemMascara(texto);
}

QString ChaveXml(const QString& texto)
{
    QString chave;
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z'))
            chave += c;
        else if (u >= u'a' && u <= u'z')
            chave += QChar(u - (u'a' - u'A'));
    }
    return chave;
}

QString SemZerosEsquerda(const QString& texto)
{
    const QString t = vb::Trim(texto);
    if (t.isEmpty() || Digitos(t) != t)
        return t;
    int i = 0;
    while (i < t.size() - 1 && t[i] == QLatin1Char('0'))
        ++i;
    return t.mid(i);
}

QDate DataDe(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    if (valor.metaType().id() == QMetaType::QDate)
        return valor.toDate();
    if (valor.metaType().id() == QMetaType::QDateTime)
        return valor.toDateTime().date();
    const QString t = vb::Trim(valor.toString());
    if (t.isEmpty())
        return {};
    const QDate iso = QDate::fromString(t.left(10), Qt::ISODate);
    if (iso.isValid())
        return iso;
    if (vb::IsDate(t))
        return vb::CDate(t);
    return {};
}

QString DataIso(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// ---------------------------------------------------------------------------------------------
// Lines

void Gerador::Linha(int col, QStringView texto) { saida_.Linha(col, texto); }

void Gerador::Elemento(int col, QStringView tag, QStringView escapado) { saida_.Elemento(col, tag, escapado); }

// Both go through the element's schema form: an optional element that cannot be made valid
// is left out, a required one refuses the request. Plain before the cut: a pasted "…" takes
// three of the element's characters.
void Gerador::Texto(int col, QStringView tag, const QString& valor)
{
    saida_.Texto(col, tag, CortaTexto(tag, TextoPlano(valor)));
}

void Gerador::Soma(int col, QStringView tag, double valor, qint64& total)
{
    const qint64 c = Centavos(valor);
    total += c;
    Numero(col, tag, Valor(double(c) / 100, 2));
}

// Codes come from registers and imported files too: escaped like any text.
void Gerador::Numero(int col, QStringView tag, const QString& valor) { saida_.Texto(col, tag, valor); }

// ---------------------------------------------------------------------------------------------
// The run

Gerador::Gerador(const NotaTela& tela, std::function<void(const QString&)> progresso)
    : tela_(tela), progresso_(std::move(progresso))
{
}

QVariant Gerador::Cab(const char* coluna) const
{
    return cab_.value(QString::fromLatin1(coluna).toLower());
}

QString Gerador::CabTexto(const char* coluna) const
{
    const QVariant v = Cab(coluna);
    return v.isNull() ? QString() : vb::Trim(v.toString());
}

double Gerador::CabNumero(const char* coluna) const
{
    const QVariant v = Cab(coluna);
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0;
}

QString Gerador::Emp(const char* coluna) const
{
    const QVariant v = empresa_.value(QString::fromLatin1(coluna).toLower());
    return v.isNull() ? QString() : vb::Trim(v.toString());
}

ResultadoXml Gerador::Executa()
{
    ResultadoXml r;
    auto progresso = [this](const QString& s) {
        if (progresso_)
            progresso_(s);
    };
    try {
        if (Var.PedeNrConversao == 1) {
            const QString titulo = QStringLiteral("LANÇAR O NUMERDO DE CONVERSÃO DO PRODUTO DA NF");
            const QString prompt = QStringLiteral("ESCOLHA UMA OPÇÃO ABAIXO:") + kCrLf +
                                   QStringLiteral("0 - NÃO") + kCrLf + QStringLiteral("1 - SIM");
            for (;;) {
                const auto a = dlg::InputBoxEx(prompt, titulo);
                if (!a) {
                    r.situacao = ResultadoXml::Cancelado;
                    return r;
                }
                if (*a == QLatin1String("0")) {
                    Var.InformaNrConversao = QStringLiteral("N");
                    break;
                }
                if (*a == QLatin1String("1")) {
                    Var.InformaNrConversao = QStringLiteral("S");
                    break;
                }
            }
        }
        LeAmbiente();
        progresso(QStringLiteral("Ambiente.:") + ambiente_);
        db_ = db::OpenDatabase(settings::CaminhoDados());
        LeCabecalho();
        EscolheDestino();

        {
            // About 2 KB a product item: one allocation for the whole request.
            const QVariant itens = db_->Scalar(
                QStringLiteral("select count(*) from nf_corpo where nfnr = ? and serie = ?"), {nfnr_, serie_});
            saida_.bytes().reserve(16 * 1024 + itens.toLongLong() * 2200);
        }
        Linha(1, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        Linha(1, u"<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">");
        Linha(10, QString(QStringLiteral("<infNFe versao=\"4.00\" Id=\"NFe") + chave_ + QStringLiteral("\">")));
        Linha(15, u"<ide>");
        GeraIde();
        GeraEmitDest();
        CarregaTabelasItens();
        GeraProdutos();
        GeraServicos();
        GeraTotal();
        GeraTransp();
        GeraCobr();
        GeraPag();
        GeraInfIntermed();
        GeraInfAdic();
        Linha(15, u"</infNFe>");
        Linha(10, u"</NFe>");
        Grava();
        progresso(QStringLiteral("XML Gerado"));
        r.situacao = ResultadoXml::Gerado;
        r.caminho = destino_;
        r.chave = chave_;
        r.espelho = espelho_;
        return r;
    } catch (const Desistencia&) {
        progresso(QStringLiteral("XML não gerado"));
        r.situacao = ResultadoXml::Cancelado;
        return r;
    } catch (const Recusa& e) {
        dlg::MsgBox(e.mensagem, e.botoes, e.titulo);
        r.erro = e.mensagem;
    } catch (const FormaRecusada& e) {
        dlg::MsgBox(e.mensagem, dlg::vbExclamation, kATENCAO);
        r.erro = e.mensagem;
    } catch (const db::DbError& e) {
        r.erro = QStringLiteral("Erro ao ler a nota fiscal no banco de dados: ") + e.message();
        dlg::MsgBox(r.erro, dlg::vbCritical, kATENCAO);
    } catch (const vb::Error& e) {
        r.erro = QStringLiteral("Erro ao gerar o XML da NF-e: ") + e.description();
        dlg::MsgBox(r.erro, dlg::vbCritical, kATENCAO);
    }
    r.situacao = ResultadoXml::Recusado;
    return r;
}

void Gerador::LeAmbiente()
{
    const auto linha = settings::FirstLine(Var.PastaDados, QStringLiteral("ambiente.ini"));
    ambiente_ = linha ? vb::Left(*linha, 1) : QString();
    if (ambiente_.isEmpty())
        throw Recusa{QStringLiteral("Erro! Ambiente da NF-e não configurado (ambiente.ini na pasta de dados)!"),
                     dlg::vbCritical, kATENCAO};
}

void Gerador::LeCabecalho()
{
    chaveOriginal_ = vb::Trim(tela_.txtchave);
    chave_ = chaveOriginal_;
    // The key names the request and the answer files: nothing but its 44 digits may reach a path.
    if (!saida::FormaChaveAcesso(chaveOriginal_))
        throw Recusa{QStringLiteral("Chave de acesso incorreta! Salve a nota fiscal novamente (F3)."),
                     dlg::vbCritical, kATENCAO};
    {
        auto rs = db_->OpenRecordset(QStringLiteral("select * from nf_dados where Chave = ?"), {chaveOriginal_});
        if (rs.Eof())
            throw Recusa{QStringLiteral("Erro no processamento...chave de acesso inexistente....."),
                         dlg::vbCritical, kATENCAO};
        for (int i = 0; i < rs.FieldCount(); ++i)
            cab_.insert(rs.FieldName(i).toLower(), rs[i].value());
    }
    serie_ = CabTexto("serie");
    nfnr_ = CabTexto("nfnr");
    const QString cpf = CabTexto("cpf");
    cpfCnpj_ = cpf == QLatin1String("EXTERIOR") ? cpf : DocumentoXml(cpf);
    // A buyer abroad (the document "EXTERIOR" or the state "EX", whichever road stored it)
    // carries no Brazilian document nor registration: the number the clerk typed, in the
    // CPF/CNPJ box or in "RG/IE", is its foreign identification (rules 720, 790, 792, 925).
    if (DestinatarioNoExterior(cpf, CabTexto("uf"))) {
        cpfCnpj_ = QStringLiteral("EXTERIOR");
        for (const QString& caixa : {cpf == QLatin1String("EXTERIOR") ? QString() : cpf, CabTexto("RG")}) {
            QString id = caixa;
            id.remove(QRegularExpression(QStringLiteral("\\s")));
            // A number keyed with a CPF/CNPJ mask is written without it.
            if (QRegularExpression(QStringLiteral("^[0-9./-]+$")).match(id).hasMatch())
                id = Digitos(id);
            if (!id.isEmpty() && id.toUpper() != QLatin1String("ISENTO")) {
                idEstrangeiro_ = id;
                break;
            }
        }
    }
    Var.CpfCnpjSemMascara = cpfCnpj_;
    {
        auto rs = db_->OpenRecordset(QStringLiteral("select * from empresa"));
        if (rs.Eof())
            throw Recusa{QStringLiteral("Erro! Dados da empresa emitente não cadastrados!"), dlg::vbCritical, kATENCAO};
        for (int i = 0; i < rs.FieldCount(); ++i)
            empresa_.insert(rs.FieldName(i).toLower(), rs[i].value());
    }
    devolucao_ = Primeiro(tela_.txtemis) == QLatin1String("4");
    consumidorFinal_ = Primeiro(tela_.txtpcons) != QLatin1String("0");
}

void Gerador::EscolheDestino()
{
    modo_ = vb::Trim(Var.ModoEmissao);
    // Whoever writes it (the window, the command line), a request leaves only as the invoice's
    // state allows: never a second one for an NF-e settled, nor while the first is still out.
    if (modo_ != QLatin1String("V"))
        if (const QString recusa = RecusaAcao(db_, serie_, nfnr_,
                                              modo_ == QLatin1String("3") ? AcaoNota::Recuperar : AcaoNota::Enviar);
            !recusa.isEmpty())
            throw Recusa{recusa, dlg::vbCritical, kATENCAO};
    auto pasta = [](const QString& p, const QString& nome) {
        if (vb::Trim(p).isEmpty() || !fs::FolderExists(p))
            throw Recusa{QStringLiteral("Erro! A pasta ") + nome + QStringLiteral(" do monitor da NF-e não existe: ") +
                             p + QStringLiteral(" (caminhonfe.txt)"),
                         dlg::vbCritical, kATENCAO};
        return fs::Folder(p);
    };
    if (modo_ == QLatin1String("2")) {
        if (vb::Trim(Var.PastaValidar).isEmpty() || !fs::FolderExists(Var.PastaValidar))
            throw Recusa{QStringLiteral("--- ERRO --- PASTA RECIPIENTE VALIDADO NÃO CONFIGURADO!"), dlg::vbCritical,
                         kATENCAO};
        // The key carries the emission type: a contingency request under a key of type 1
        // would be refused by the authority.
        if (chave_.mid(34, 1) != QLatin1String("2")) {
            const QString k = saida::ChaveComTipoEmissao(chave_, QStringLiteral("2"));
            if (k.isEmpty())
                throw Recusa{QStringLiteral("Chave de acesso incorreta! Salve a nota fiscal novamente (F3)."),
                             dlg::vbCritical, kATENCAO};
            // Before the number gets a second key, the first one's answer: an authorisation or a
            // denial given to it is the invoice's, and no second request is written.
            const auto desfecho = nfe::ProcuraDesfechoArquivado(nfe::ChavesDaNota(chaveOriginal_),
                                                                nfe::MesesDaNota(Cab("dte"), chaveOriginal_));
            if (desfecho)
                throw Recusa{QStringLiteral("A NF-e já foi %1 pela SEFAZ sob a chave %2 (status %3): não será emitida "
                                            "em contingência com outra chave. Abra NF Pendentes para gravar o resultado.")
                                 .arg(nfe::StatusAutorizada(desfecho->status) ? QStringLiteral("autorizada")
                                                                              : QStringLiteral("denegada"),
                                      desfecho->chave, desfecho->status),
                             dlg::vbCritical, kATENCAO};
            chave_ = k;
        }
        const QString validar = fs::Folder(Var.PastaValidar);
        if (!fs::FolderExists(validar + QStringLiteral("Validado")))
            fs::CreateFolder(validar + QStringLiteral("Validado"));
        nfe::RetiraPedidosParaValidar({chaveOriginal_, chave_});
        destino_ = validar + chave_ + QStringLiteral("-NFE.xml");
    } else if (modo_ == QLatin1String("3")) {
        const QString enviados = pasta(Var.PastaEnviados, QStringLiteral("de enviados"));
        nfe::RetiraPedidoEmProcessamento(chave_);
        const QString emProcessamento = fs::Resolve(enviados + QStringLiteral("emprocessamento"));
        if (!fs::FolderExists(emProcessamento))
            throw Recusa{QStringLiteral("Erro! A pasta EmProcessamento do monitor da NF-e não existe: ") +
                             emProcessamento,
                         dlg::vbCritical, kATENCAO};
        destino_ = fs::Folder(emProcessamento) + chave_ + QStringLiteral("-NFE.xml");
    } else if (modo_ == QLatin1String("1")) {
        destino_ = pasta(Var.PastaEnvio, QStringLiteral("de envio")) + chave_ + QStringLiteral("-NFE.xml");
    } else if (modo_ == QLatin1String("V")) {
        espelho_ = true;
        const QString espelho = fs::Folder(Var.PastaPrograma) + QStringLiteral("Espelho/");
        if (!fs::FolderExists(espelho))
            fs::CreateFolder(espelho, true);
        destino_ = espelho + chave_ + QStringLiteral("-nfe.xml");
    } else {
        throw Recusa{QStringLiteral("Erro! O modo de emissão \"") + modo_ +
                         QStringLiteral("\" não gera o XML da NF-e."),
                     dlg::vbCritical, kATENCAO};
    }
    destino_ = fs::Resolve(destino_);
}

void Gerador::Grava()
{
    // The rules, the questions and the warnings read the request once, together.
    xml::Document lido;
    // A preview goes to the DANFE printer, never to the authority.
    if (!espelho_) {
        lido.LoadUtf8(saida_.bytes());
        if (const QString recusa = RecusaEsquema(saida_.bytes(), lido); !recusa.isEmpty())
            throw Recusa{recusa, dlg::vbExclamation, kATENCAO};
    }
    // What the tables cannot settle (a code only tables older than the note lack) the clerk
    // settles before anything is recorded or written: No leaves the invoice as it was.
    if (!espelho_)
        for (const QString& pergunta : PerguntasRegras(lido.root()))
            if (dlg::MsgBox(pergunta, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kATENCAO) != dlg::vbYes)
                throw Desistencia{};
    // Handed over, the invoice carries its emission form and is marked not yet settled
    // (processada "N"), so that an answer filed after the wait is found; only a request that
    // leaves is marked (one the rules refused never reached the monitor), and one whose marks
    // cannot be recorded does not leave.
    std::optional<nfe::estado::MarcasEntrega> marcas;
    if (!espelho_) {
        try {
            // The invoice follows the key its request carries: the monitor's answers are named by it.
            QString recusa;
            // An earlier sending's authorisation or denial lying under the key (its wait given up,
            // no copy filed) is the number's outcome: recorded by the owner before this request is
            // handed over and the earlier answers removed, so that the number is not sent again.
            nfe::estado::SituacaoAtual(db_, Cab("serie").toString(), Cab("nfnr").toString());
            // The digest of what is handed over goes with its record, in its transaction: the tie
            // to this request's answer holds whatever the monitor then does with its copy.
            marcas = nfe::estado::RegistraEntrega(
                db_, Cab("serie").toString(), Cab("nfnr").toString(), modo_ == QLatin1String("2") ? 2 : 1, chave_,
                &recusa, modo_ == QLatin1String("3"),
                QString::fromLatin1(digesto::DigestoElemento(saida_.bytes(), "infNFe")));
            // Refused under the write lock: another workstation recorded an outcome after the question.
            if (!marcas && !recusa.isEmpty())
                throw Recusa{recusa + QStringLiteral("\r\nA NF-e não foi enviada."), dlg::vbCritical, kATENCAO};
            if (!marcas)
                throw db::DbError(db::ErrorKind::Other, QStringLiteral("a nota fiscal não foi encontrada."));
        } catch (const db::DbError& e) {
            throw Recusa{QStringLiteral("Erro! Não foi possível gravar o modo de emissão da NF-e: ") + e.message() +
                             QStringLiteral("\r\nA NF-e não foi enviada."),
                         dlg::vbCritical, kATENCAO};
        }
    }
    if (!text::WriteFileAtomic(destino_, saida_.bytes())) {
        if (marcas)
            nfe::estado::DesfazEntrega(db_, *marcas);
        throw Recusa{QStringLiteral("Erro! Não foi possível gravar o arquivo ") + destino_ + QStringLiteral(" !"),
                     dlg::vbCritical, kATENCAO};
    }
    // A request sent again under its key is followed from its own answers: what the earlier
    // requests left in the return folder (their waits given up), read and charged to them by the
    // hand-over, goes now that the request left. What the monitor writes from now on is younger
    // than anything read, and stays; one that cannot be removed is read by the wait as theirs.
    if (marcas) {
        try {
            nfe::estado::RetiraRespostasLidas(db_, *marcas);
        } catch (const db::DbError&) {
            // The request is out: only the charge of an answer that stayed could not be given back.
        }
    }
    Var.CaminhoArquivo = destino_;
    Var.CaminhoArquivoSaida = fs::Folder(Var.PastaRetorno) + chave_ + QStringLiteral("-NFE.ERR");
    // What only some states refuse goes out, with the clerk told.
    if (!espelho_)
        if (const QString aviso = AvisoRegras(lido.root()); !aviso.isEmpty())
            dlg::MsgBox(aviso, dlg::vbExclamation, kATENCAO);
    if (espelho_)
        Var.ModoEmissao = QStringLiteral("1");
}

// ---------------------------------------------------------------------------------------------
// Identification

void Gerador::GeraIde()
{
    ufEmitente_ = Emp("cdUF");
    Numero(20, u"cUF", ufEmitente_);
    Numero(20, u"cNF", chave_.mid(35, 8));

    // The CFOPs of the items against the register: the last one read decides the direction
    // and whether the operation leaves the state.
    QStringList cfops;
    {
        auto rs = db_->OpenRecordset(
            QStringLiteral("select distinct cfop from nf_corpo where serie = ? and nfnr = ? order by cfop"),
            {serie_, nfnr_});
        for (; !rs.Eof(); rs.MoveNext())
            cfops << vb::Trim(rs[0].toString());
    }
    if (cfops.isEmpty())
        throw Recusa{QStringLiteral("Erro ao identificar a natureza da operação!"), dlg::vbCritical, kATENCAO};
    struct Cfop {
        QString estado, tipo;
    };
    QHash<QString, Cfop> registro;
    {
        auto rs = db_->OpenRecordset(QStringLiteral("select cfop, estado, tipo from cfops order by cfop"));
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString c = vb::Trim(rs[0].toString());
            if (!registro.contains(c))
                registro.insert(c, {rs[1].toString(), rs[2].toString()});
        }
    }
    foraEstado_ = QStringLiteral("N");
    QString direcao;
    for (const QString& c : cfops) {
        const auto it = registro.constFind(c);
        if (it == registro.constEnd())
            throw Recusa{QStringLiteral("CFOP inexistente! Operação Cancelada!"), dlg::vbCritical, kATENCAO};
        foraEstado_ = vb::Left(it->estado, 1) == QLatin1String("0") ? QStringLiteral("N") : QStringLiteral("S");
        direcao = vb::Left(it->tipo, 1);
    }

    Texto(20, u"natOp", vb::Trim(rotinas::TiraAcentos(tela_.txtNatOp)));
    Numero(20, u"mod", QStringLiteral("55"));
    Numero(20, u"serie", SemZerosEsquerda(serie_));
    Numero(20, u"nNF", SemZerosEsquerda(nfnr_));

    const QDate dte = DataDe(Cab("dte"));
    const QDate dts = DataDe(Cab("dts"));
    if (!dte.isValid())
        throw Recusa{QStringLiteral("Erro! Data de emissão da nota fiscal inválida!"), dlg::vbCritical, kATENCAO};
    const QString fuso = Var.FusoHorario;
    const QString relogio = clk::Now().time().toString(QStringLiteral("HH:mm")) + QStringLiteral(":00");
    // The schema takes hh:mm:ss only; a time stored by an older version as it was typed is read
    // as the time box reads it.
    const QString hrGravada = vb::Trim(CabTexto("hr"));
    const bool semHora = hrGravada.isEmpty() || hrGravada == QLatin1String(":00");
    const auto horaSaida = vb::HoraGuardada(hrGravada);
    if (!semHora && !horaSaida)
        throw Recusa{QStringLiteral("Erro! Hora de saída da nota fiscal inválida: ") + hrGravada, dlg::vbCritical, kATENCAO};
    const QString hr = horaSaida ? horaSaida->toString(QStringLiteral("HH:mm:ss")) : QString();
    // The departure time typed for a departure that day is the time of issue, but never one
    // after the request leaves: the authority refuses an issue later than its receipt.
    // An issue dated after today is refused by the request's rules, naming the box.
    const QDateTime agora = clk::Now();
    const bool saidaAntes = dts == dte && !semHora && (dte < agora.date() || *horaSaida <= agora.time());
    const QString horaEmissao = saidaAntes ? hr : relogio;
    const QString dhEmi = DataIso(dte) + QLatin1Char('T') + horaEmissao + fuso;
    Numero(20, u"dhEmi", dhEmi);
    if (semHora)
        dlg::Beep();
    else if (dts.isValid())
        Numero(20, u"dhSaiEnt", DataIso(dts) + QLatin1Char('T') + hr + fuso);
    entrada_ = direcao == QLatin1String("1");
    Numero(20, u"tpNF", entrada_ ? QStringLiteral("0") : QStringLiteral("1"));
    idDest_ = Primeiro(CabTexto("tpop"));
    RecusaDestino();
    Numero(20, u"idDest", idDest_);
    Numero(20, u"cMunFG", Emp("cdUF") + Emp("CDcid"));
    Numero(20, u"tpImp", QStringLiteral("1"));
    // An NF-e first written in contingency keeps it when sent later in any mode: its key, printed
    // on the security form, carries the type 2, and the authority takes the key only with the
    // identification it names.
    const bool contingencia = modo_ == QLatin1String("2") || chave_.mid(34, 1) == QLatin1String("2");
    Numero(20, u"tpEmis", contingencia ? QStringLiteral("2") : QStringLiteral("1"));
    Numero(20, u"cDV", chave_.mid(43, 1));
    Numero(20, u"tpAmb", ambiente_);
    finalidade_ = Primeiro(CabTexto("finemis"));
    Numero(20, u"finNFe", finalidade_);
    Numero(20, u"indFinal", Primeiro(CabTexto("tpcons")));
    const QString indPres = Primeiro(CabTexto("tpatend"));
    Numero(20, u"indPres", indPres);
    GeraIndIntermed(indPres);
    Numero(20, u"procEmi", QStringLiteral("0"));
    Numero(20, u"verProc", ambiente_ == QLatin1String("1") ? QStringLiteral("4.00") : QStringLiteral("TESTE 4.00"));
    if (contingencia) {
        // The contingency is entered before the issue it covers, never after (the authority
        // refuses an entry later than dhEmi): a departure typed earlier in the day than the
        // writing is the moment of issue, and so the latest the entry can be.
        const QString agoraNaEmissao = DataIso(dte) + QLatin1Char('T') + relogio + fuso;
        const QString entrada = modo_ == QLatin1String("2") ? agoraNaEmissao : EntradaEmContingencia(agoraNaEmissao);
        Numero(20, u"dhCont", MomentoAte(entrada, dhEmi));
        Numero(20, u"xJust", QStringLiteral("EM DECORRENCIA DE PROBLEMAS TECNICOS"));
    }
    GeraNFref();
    Linha(15, u"</ide>");
}

QString Gerador::MomentoAte(const QString& momento, const QString& limite)
{
    const QDateTime m = QDateTime::fromString(momento, Qt::ISODate);
    const QDateTime l = QDateTime::fromString(limite, Qt::ISODate);
    return m.isValid() && l.isValid() && m > l ? limite : momento;
}

QString Gerador::EntradaEmContingencia(const QString& agora) const
{
    // The moment the contingency began, as the request validated then (and printed) states it.
    const QString inicio = nfe::InicioDaContingencia(chave_);
    return inicio.isEmpty() ? agora : inicio;
}

void Gerador::RecusaDestino()
{
    // The authority refuses a destination that disagrees with the recipient's state or with
    // an item's CFOP (rules 731, 732, 733, 772, 773): the items in the order the request
    // numbers them, products then services.
    saida::DestinoNota nota;
    nota.idDest = idDest_;
    nota.ufEmitente = Emp("uf");
    nota.ufDestinatario = CabTexto("uf");
    nota.exterior = cpfCnpj_ == QLatin1String("EXTERIOR");
    nota.indFinal = Primeiro(CabTexto("tpcons"));
    nota.indPres = Primeiro(CabTexto("tpatend"));
    std::vector<saida::ItemDestino> itens;
    auto rs = db_->OpenRecordset(
        QStringLiteral("select cdbarra, dspro, cfop from nf_corpo where nfnr = ? and serie = ? and tipoprod in "
                       "('P', 'S') order by case tipoprod when 'P' then 0 else 1 end, nritemnf"),
        {nfnr_, serie_});
    for (int n = 1; !rs.Eof(); rs.MoveNext(), ++n)
        itens.push_back({n, vb::Trim(rs[0].toString()) + QStringLiteral(" - ") + vb::Trim(rs[1].toString()),
                         rs[2].toString()});
    if (const QString erro = saida::ConfereDestino(nota, itens); !erro.isEmpty())
        throw Recusa{erro, dlg::vbCritical, kATENCAO};
}

void Gerador::GeraIndIntermed(const QString& indPres)
{
    // A sale not made in person says whether a third party's platform took it (rule 434);
    // one in person says nothing.
    intermediador_ = false;
    if (!saida::PresencaComIntermediador(indPres))
        return;
    intermediador_ = Primeiro(CabTexto("indintermed")) == QLatin1String("1");
    if (intermediador_) {
        const QString erro = saida::ConfereIntermediador(CabTexto("cnpjintermed"), CabTexto("idintermed"));
        if (!erro.isEmpty())
            throw Recusa{erro + QStringLiteral(" Salve a nota novamente (F3)."), dlg::vbCritical, kATENCAO};
    }
    Numero(20, u"indIntermed", intermediador_ ? QStringLiteral("1") : QStringLiteral("0"));
}

void Gerador::GeraInfIntermed()
{
    if (!intermediador_)
        return;
    Linha(15, u"<infIntermed>");
    Numero(20, u"CNPJ", DocumentoXml(CabTexto("cnpjintermed")));
    Texto(20, u"idCadIntTran", CabTexto("idintermed"));
    Linha(15, u"</infIntermed>");
}

void Gerador::GeraNFref()
{
    auto rs = db_->OpenRecordset(
        QStringLiteral("select * from nfref where serienf = ? and nrnf = ? order by modelo"), {serie_, nfnr_});
    auto t = [&rs](const char* c) { return vb::Trim(rs[c].toString()); };
    auto ie = [](const QString& v) { return v.toUpper() == QLatin1String("ISENTO") ? v.toUpper() : Digitos(v); };
    int referencias = 0;
    // The paper and producer's notes (and a state's fiscal printer coupons) the authority no
    // longer takes on the note's day are not written: an older note keeps them.
    const DiaDoDocumento dia{DataDe(Cab("dte")), ambiente_, Emp("uf")};
    const auto aceita = [&dia](const char* tag) { return ReferenciaAceita(QString::fromLatin1(tag), dia); };
    QStringList omitidas;
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString modelo = t("modelo");
        const char* tagPapel = modelo == QLatin1String("1") ? "refNF"
                               : modelo == QLatin1String("01") || modelo == QLatin1String("04") ? "refNFP"
                               : modelo == QLatin1String("2B") || modelo == QLatin1String("2C") || modelo == QLatin1String("2D")
                                   ? "refECF"
                                   : nullptr;
        if (tagPapel && !aceita(tagPapel)) {
            int regra = 0;
            const QString recusa = RecusaReferenciaProibida(QString::fromLatin1(tagPapel), dia, &regra);
            omitidas << ComRegra(recusa, regra);
            continue;
        }
        if (modelo == QLatin1String("55")) {
            Linha(20, u"<NFref>");
            ++referencias;
            Numero(25, u"refNFe", ChaveXml(t("Chave")));
            Linha(20, u"</NFref>");
        } else if (modelo == QLatin1String("1")) {
            Linha(20, u"<NFref>");
            ++referencias;
            Linha(25, u"<refNF>");
            Numero(25, u"cUF", t("uf"));
            Numero(25, u"AAMM", t("dt"));
            Numero(25, u"CNPJ", DocumentoXml(t("cpf")));
            Numero(25, u"mod", vb::Format(modelo, QStringLiteral("00")));
            Numero(25, u"serie", SemZerosEsquerda(t("serie")));
            Numero(25, u"nNF", SemZerosEsquerda(t("nf")));
            Linha(25, u"</refNF>");
            Linha(20, u"</NFref>");
        } else if (modelo == QLatin1String("01") || modelo == QLatin1String("04")) {
            const QString doc = DocumentoXml(t("cpf"));
            Linha(20, u"<NFref>");
            ++referencias;
            Linha(25, u"<refNFP>");
            Numero(25, u"cUF", t("uf"));
            Numero(25, u"AAMM", t("dt"));
            Numero(25, doc.size() == 11 ? u"CPF" : u"CNPJ", doc);
            Numero(25, u"IE", ie(rotinas::InscricaoNaForma(t("inscest"), tabibge::SiglaUF(t("uf")))));
            Numero(25, u"mod", vb::Format(modelo, QStringLiteral("00")));
            Numero(25, u"serie", SemZerosEsquerda(t("serie")));
            Numero(25, u"nNF", SemZerosEsquerda(t("nf")));
            Linha(25, u"</refNFP>");
            Linha(20, u"</NFref>");
        } else if (modelo == QLatin1String("2B") || modelo == QLatin1String("2C") ||
                   modelo == QLatin1String("2D")) {
            Linha(20, u"<NFref>");
            ++referencias;
            Linha(25, u"<refECF>");
            Numero(25, u"mod", modelo);
            Numero(25, u"nECF", t("nrecf"));
            Numero(25, u"nCOO", t("nrcoo"));
            Linha(25, u"</refECF>");
            Linha(20, u"</NFref>");
        }
    }
    // The authority refuses a return (rule 321) or a complementary invoice (rule 254) that
    // names no document it returns or complements.
    // A return or complement left with no reference but the ones no longer taken says why.
    if (referencias == 0 && !omitidas.isEmpty() && (finalidade_ == QLatin1String("4") || finalidade_ == QLatin1String("2")))
        throw Recusa{omitidas.front(), dlg::vbCritical, kATENCAO};
    if (referencias == 0 && (finalidade_ == QLatin1String("4") || finalidade_ == QLatin1String("2")))
        throw Recusa{finalidade_ == QLatin1String("4")
                         ? QStringLiteral("Erro! Nota de devolução (Finalidade 4 - Devolução) sem documento "
                                          "referenciado! Informe na aba NF Referênciada a nota devolvida (a chave "
                                          "de acesso da NF-e ou os dados da nota) e salve a nota novamente.")
                         : QStringLiteral("Erro! Nota complementar (Finalidade 2 - Complementar) sem nota "
                                          "referenciada! Informe na aba NF Referênciada a chave de acesso da NF-e "
                                          "que esta nota complementa e salve a nota novamente."),
                     dlg::vbCritical, kATENCAO};
}

// ---------------------------------------------------------------------------------------------
// Issuer and recipient

void Gerador::GeraEmitDest()
{
    auto opcional = [this](int col, QStringView tag, const QString& v) {
        if (!v.isEmpty())
            Texto(col, tag, v);
    };
    auto fone = [](const QString& v) {
        const QString d = Digitos(v);
        return d.size() >= 6 && d.size() <= 14 ? d : QString();
    };
    auto ie = [](const QString& v) { return v.toUpper() == QLatin1String("ISENTO") ? v.toUpper() : Digitos(v); };
    auto pais = [](const QString& v) {
        const QString d = SemZerosEsquerda(Digitos(v));
        return d.isEmpty() ? QStringLiteral("1058") : d;
    };

    Linha(15, u"<emit>");
    const QString doc = DocumentoXml(Emp("cpf"));
    Numero(20, doc.size() == 14 ? u"CNPJ" : u"CPF", doc);
    Texto(20, u"xNome", Emp("nmemp"));
    opcional(20, u"xFant", Emp("nmfant"));
    Linha(20, u"<enderEmit>");
    Texto(25, u"xLgr", Emp("rua"));
    Texto(25, u"nro", Emp("nr"));
    Texto(25, u"xBairro", Emp("bairro"));
    Numero(25, u"cMun", Emp("cdUF") + Emp("CDcid"));
    Texto(25, u"xMun", Emp("cidade"));
    Numero(25, u"UF", Emp("uf"));
    Numero(25, u"CEP", Digitos(Emp("cep")));
    Numero(25, u"cPais", pais(Emp("CDpais")));
    Numero(25, u"xPais", QStringLiteral("Brasil"));
    if (const QString f = fone(Emp("fone")); !f.isEmpty())
        Numero(25, u"fone", f);
    Linha(20, u"</enderEmit>");
    Numero(20, u"IE", ie(rotinas::InscricaoNaForma(Emp("RG"), Emp("uf"))));
    // The substitute's registration is of the recipient's state.
    if (const QString iest = Digitos(rotinas::InscricaoNaForma(Emp("ies"), CabTexto("uf"))); !iest.isEmpty())
        Numero(20, u"IEST", iest);
    // The layout takes the CNAE only together with the municipal registration.
    if (const QString im = Emp("inscmun"); !im.isEmpty()) {
        Texto(20, u"IM", im);
        if (const QString cnae = Digitos(Emp("cnae")); !cnae.isEmpty())
            Numero(20, u"CNAE", cnae);
    }
    Numero(20, u"CRT", vb::Left(Emp("Crt"), 1));
    Linha(15, u"</emit>");

    Linha(15, u"<dest>");
    if (cpfCnpj_ == QLatin1String("EXTERIOR"))
        Texto(20, u"idEstrangeiro", idEstrangeiro_);
    else
        Numero(20, cpfCnpj_.size() == 14 ? u"CNPJ" : u"CPF", cpfCnpj_);
    if (ambiente_ == QLatin1String("1"))
        Texto(20, u"xNome", CabTexto("nmcli"));
    else
        Numero(20, u"xNome", QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
    Linha(20, u"<enderDest>");
    Texto(25, u"xLgr", CabTexto("rua"));
    Texto(25, u"nro", CabTexto("NRCLI"));
    opcional(25, u"xCpl", vb::Trim(tela_.txtcomplemento));
    Texto(25, u"xBairro", CabTexto("bairro"));
    ufDestinatario_ = vb::Left(CabTexto("cdUF") + QStringLiteral("  "), 2);
    Numero(25, u"cMun", CabTexto("cdUF") + CabTexto("CDCIDADE"));
    Texto(25, u"xMun", CabTexto("cidade"));
    Numero(25, u"UF", CabTexto("uf"));
    if (const QString cep = Digitos(CabTexto("cep")); cep.size() == 8)
        Numero(25, u"CEP", cep);
    const QString cdPais = CabTexto("CDpais");
    Numero(25, u"cPais", pais(cdPais));
    GeraPaisDestinatario(cdPais);
    if (const QString f = fone(CabTexto("fone")); !f.isEmpty())
        Numero(25, u"fone", f);
    Linha(20, u"</enderDest>");
    const QString rg = cpfCnpj_ == QLatin1String("EXTERIOR") ? QString() : CabTexto("RG");
    indIEDest_ = IndIEDestinatario(cpfCnpj_ == QLatin1String("EXTERIOR"), rg);
    if (indIEDest_ != QLatin1String("1")) {
        Numero(20, u"indIEDest", indIEDest_);
    } else {
        // A contributor without a registration the layout takes is refused by the authority
        // (rule 232): the element cannot be left out as other optional ones are.
        const RegraElemento* regra = RegraDe(Leiaute::NFe, u"dest", u"IE");
        const QString escrita = Digitos(rotinas::InscricaoNaForma(rg, CabTexto("uf")));
        const auto inscricao = regra ? NaForma(*regra, escrita) : std::optional<QString>(escrita);
        if (!inscricao || inscricao->isEmpty())
            throw Recusa{QStringLiteral("Erro! O cliente ") + CabTexto("nmcli") + QStringLiteral(" (código ") +
                             CabTexto("cdcli") + QStringLiteral(") tem a inscrição estadual \"") + rg +
                             QStringLiteral("\", que não é válida para contribuinte do ICMS (o leiaute pede de 2 a 14 "
                                            "dígitos)! Corrija o campo RG/IE da aba Destinatário (ISENTO para "
                                            "contribuinte isento, vazio para não contribuinte) e salve a nota "
                                            "novamente."),
                         dlg::vbCritical, kATENCAO};
        Numero(20, u"indIEDest", indIEDest_);
        Numero(20, u"IE", *inscricao);
    }
    Linha(15, u"</dest>");
}

void Gerador::GeraPaisDestinatario(const QString& cdPais)
{
    const QString d = Digitos(cdPais);
    if (d.isEmpty() || d.toInt() == 1058) {
        Numero(25, u"xPais", QStringLiteral("Brasil"));
        return;
    }
    const bool importacao = Var.TipoOperacaoExterior == QLatin1String("I");
    const QString titulo = importacao ? QStringLiteral("NF-e DE IMPORTAÇÃO") : QStringLiteral("NF-e DE EXPORTAÇÃO");
    const QString prompt = importacao ? QStringLiteral("DIGITE O NOME DO PAIS DE IMPORTAÇÃO")
                                      : QStringLiteral("DIGITE O NOME DO PAIS DE EXPORTAÇÃO");
    for (;;) {
        const auto a = dlg::InputBoxEx(prompt, titulo);
        if (!a)
            return;
        const QString nome = vb::Trim(*a);
        if (nome.isEmpty())
            continue;
        Texto(25, u"xPais", nome.toUpper());
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Totals

void Gerador::GeraTotal()
{
    // Every total is the sum of what the items wrote (the header's totals, computed by the
    // invoice window, may hold unrounded or stale sums), and vNF follows the authority's rule.
    const SomaItens& s = soma_;
    auto v = [](qint64 centavos) { return Valor(double(centavos) / 100, 2); };
    Linha(15, u"<total>");
    Linha(15, u"<ICMSTot>");
    Numero(20, u"vBC", v(s.vBC));
    Numero(20, u"vICMS", v(s.vICMS));
    Numero(20, u"vICMSDeson", QStringLiteral("0.00"));
    GeraTotaisDifal();
    Numero(20, u"vBCST", v(s.vBCST));
    Numero(20, u"vST", v(s.vST));
    Numero(20, u"vFCPST", v(s.vFCPST));
    Numero(20, u"vFCPSTRet", QStringLiteral("0.00"));
    if (Arredonda(totalQBCMonoRet_, 2) > 0)
        Numero(20, u"qBCMonoRet", Valor(totalQBCMonoRet_, 2));
    if (Arredonda(totalVICMSMonoRet_, 2) > 0)
        Numero(20, u"vICMSMonoRet", Valor(totalVICMSMonoRet_, 2));
    Numero(20, u"vProd", v(s.vProd));
    Numero(20, u"vFrete", v(s.vFrete));
    Numero(20, u"vSeg", v(s.vSeg));
    Numero(20, u"vDesc", v(s.vDesc));
    Numero(20, u"vII", v(s.vII));
    Numero(20, u"vIPI", v(s.vIPI));
    Numero(20, u"vIPIDevol", v(s.vIPIDevol));
    Numero(20, u"vPIS", v(s.vPIS));
    Numero(20, u"vCOFINS", v(s.vCOFINS));
    Numero(20, u"vOutro", v(s.vOutro));
    Numero(20, u"vNF", v(TotalNota(s)));
    if (s.vTotTrib > 0)
        Numero(20, u"vTotTrib", v(s.vTotTrib));
    Linha(15, u"</ICMSTot>");
    if (s.servicos) {
        // The service totals take no zero amount: an element is left out rather than 0.00.
        Linha(15, u"<ISSQNtot>");
        if (s.vServ > 0)
            Numero(20, u"vServ", v(s.vServ));
        if (s.vBCISS > 0)
            Numero(20, u"vBC", v(s.vBCISS));
        if (s.vISS > 0)
            Numero(20, u"vISS", v(s.vISS));
        if (s.vPISServ > 0)
            Numero(20, u"vPIS", v(s.vPISServ));
        if (s.vCOFINSServ > 0)
            Numero(20, u"vCOFINS", v(s.vCOFINSServ));
        Numero(20, u"dCompet", DataIso(DataDe(Cab("dte"))));
        Linha(15, u"</ISSQNtot>");
    }
    Linha(15, u"</total>");
}

qint64 TotalNota(const SomaItens& s)
{
    // The authority's rule for vNF. It does not hold for an import, whose total also carries
    // the ICMS, as the invoice window adds it up.
    qint64 t = s.vProd - s.vDesc + s.vST + s.vFCPST + s.vFrete + s.vSeg + s.vOutro + s.vII + s.vIPI + s.vIPIDevol + s.vServ;
    if (s.importacao)
        t += s.vICMS;
    return t;
}

// ---------------------------------------------------------------------------------------------
// Transport

void Gerador::GeraTransp()
{
    auto placa = [](const QString& v) {
        QString r;
        for (const QChar c : v.toUpper())
            if (c.isLetterOrNumber())
                r += c;
        return r;
    };
    Linha(15, u"<transp>");
    const QString modFrete = Primeiro(CabTexto("tipofrete"));
    Numero(20, u"modFrete", modFrete.isEmpty() ? QStringLiteral("9") : modFrete);
    const QString nmtra = CabTexto("nmtra");
    if (!nmtra.isEmpty()) {
        Linha(20, u"<transporta>");
        const QString doc = DocumentoXml(CabTexto("cpftra"));
        if (doc.size() == 11)
            Numero(25, u"CPF", doc);
        else if (doc.size() == 14)
            Numero(25, u"CNPJ", doc);
        Texto(25, u"xNome", nmtra);
        const QString rgtra = CabTexto("rgtra");
        if (!rgtra.isEmpty()) {
            const QString ie = rgtra.toUpper() == QLatin1String("ISENTO")
                                   ? rgtra.toUpper()
                                   : Digitos(rotinas::InscricaoNaForma(rgtra, CabTexto("uftra")));
            if (!ie.isEmpty())
                Numero(25, u"IE", ie);
        }
        if (const QString v = CabTexto("ruatra"); !v.isEmpty())
            Texto(25, u"xEnder", v);
        if (const QString v = CabTexto("cidadetra"); !v.isEmpty())
            Texto(25, u"xMun", v);
        if (const QString uf = CabTexto("uftra"); !rgtra.isEmpty() && !uf.isEmpty())
            Numero(25, u"UF", uf.toUpper());
        Linha(20, u"</transporta>");
    }
    if (foraEstado_ == QLatin1String("N")) {
        const QString pl = placa(CabTexto("placa"));
        if (!pl.isEmpty()) {
            Linha(20, u"<veicTransp>");
            Numero(25, u"placa", pl);
            if (const QString uf = CabTexto("ufplaca"); !uf.isEmpty())
                Numero(25, u"UF", uf.toUpper());
            Linha(20, u"</veicTransp>");
        }
        const QString reb = placa(CabTexto("placareb"));
        if (!reb.isEmpty()) {
            Linha(20, u"<reboque>");
            Numero(25, u"placa", reb);
            if (const QString uf = CabTexto("ufreb"); !uf.isEmpty())
                Numero(25, u"UF", uf.toUpper());
            Linha(20, u"</reboque>");
        }
    } else {
        placaVeiculo_ = CabTexto("placa");
        ufPlacaVeiculo_ = CabTexto("ufplaca");
    }
    Linha(20, u"<vol>");
    if (const QString q = CabTexto("qtdev"); !q.isEmpty()) {
        if (Digitos(q) == q)
            Numero(25, u"qVol", vb::Left(q, 15));
        else if (const auto n = NumeroTexto(q); n && *n >= 1)
            Numero(25, u"qVol", QString::number(static_cast<qint64>(*n)));
    }
    if (const QString v = CabTexto("especie"); !v.isEmpty())
        Texto(25, u"esp", v);
    if (const QString v = CabTexto("marca"); !v.isEmpty())
        Texto(25, u"marca", v);
    if (const QString v = CabTexto("numero"); !v.isEmpty())
        Texto(25, u"nVol", v);
    if (const auto v = NumeroTexto(CabTexto("pl")); v && *v > 0)
        Numero(25, u"pesoL", Valor(*v, 3));
    if (const auto v = NumeroTexto(CabTexto("pb")); v && *v > 0)
        Numero(25, u"pesoB", Valor(*v, 3));
    Linha(25, u"</vol>");
    Linha(15, u"</transp>");
}

// ---------------------------------------------------------------------------------------------
// Instalments and payment means

void Gerador::GeraCobr()
{
    // In the order of their due dates (two on the same day in the order they were stored): the
    // authority numbers them so, 001, 002... (rules 852 and 867).
    aPrazo_ = false;
    auto rs = db_->OpenRecordset(
        QStringLiteral("select * from faturas where nfnr = ? and serie = ? order by dtv, rowid"), {nfnr_, serie_});
    if (rs.Eof())
        return;
    struct Parcela {
        QString numero;
        QDate vencimento;
        qint64 valor;
    };
    std::vector<Parcela> parcelas;
    qint64 fatura = 0;
    const QDate emissao = DataDe(Cab("dte"));
    for (; !rs.Eof(); rs.MoveNext()) {
        parcelas.push_back({vb::Trim(rs["fatnr"].toString()), DataDe(rs["dtv"].value()), Centavos(rs["valor"].toDouble())});
        fatura += parcelas.back().valor;
        // The authority refuses an instalment without a due date or due before the invoice is
        // authorized (rule 898); the issue date is the earliest that can be.
        const Parcela& p = parcelas.back();
        if (!p.vencimento.isValid() || p.vencimento < emissao)
            throw Recusa{QStringLiteral("Erro! A parcela ") + p.numero +
                             (p.vencimento.isValid()
                                  ? QStringLiteral(" vence em ") + p.vencimento.toString(QStringLiteral("dd/MM/yyyy")) +
                                        QStringLiteral(", antes da emissão da nota (") +
                                        emissao.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(")!")
                                  : QStringLiteral(" não tem data de vencimento!")) +
                             QStringLiteral(" Informe na aba Encerrramento um vencimento a partir da data de emissão e "
                                            "salve a nota novamente."),
                         dlg::vbCritical, kATENCAO};
    }
    // The stored date's text may be in another form than the ISO one (an older or imported row).
    std::stable_sort(parcelas.begin(), parcelas.end(),
                     [](const Parcela& a, const Parcela& b) { return a.vencimento < b.vencimento; });
    // The authority takes the bill's net value as the sum of its instalments (and the original
    // value, with no discount, as the same), whatever the payment means.
    const QString valorFatura = Valor(double(fatura) / 100, 2);
    Linha(20, u"<cobr>");
    Linha(20, u"<fat>");
    Texto(20, u"nFat", vb::Format(vb::Trim(tela_.txtnfnr), QStringLiteral("000000")));
    Numero(25, u"vOrig", valorFatura);
    Numero(25, u"vLiq", valorFatura);
    Linha(20, u"</fat>");
    // The stored number ("27A", "27B") names the instalment in the receivables and in the
    // messages; the request carries the authority's three digits. A single instalment due the
    // day of issue is a payment in cash: the bill names the invoice and no instalment, as the
    // authority refuses an instalment there (rule 853).
    const bool aVista = parcelas.size() == 1 && parcelas.front().vencimento == emissao;
    aPrazo_ = !aVista;
    int ordem = 0;
    for (const Parcela& p : aVista ? std::vector<Parcela>{} : parcelas) {
        Linha(20, u"<dup>");
        Numero(25, u"nDup", QString::number(++ordem).rightJustified(3, u'0'));
        if (p.vencimento.isValid())
            Numero(25, u"dVenc", DataIso(p.vencimento));
        Numero(25, u"vDup", Valor(double(p.valor) / 100, 2));
        Linha(20, u"</dup>");
    }
    Linha(20, u"</cobr>");
}

void Gerador::GeraPag()
{
    Linha(15, u"<pag>");
    auto mp = db_->OpenRecordset(
        QStringLiteral("select cdmp, vrmp, dsmp from Nf_MP where NfNr = ? and Serie = ? order by cdmp"), {nfnr_, serie_});
    // "No payment" carries no amount: the authority refuses one other than zero. A return or
    // an adjustment is paid by nothing the clerk keyed: the authority takes "no payment" only
    // (rule 871).
    const bool semPagamento = finalidade_ == QLatin1String("3") || finalidade_ == QLatin1String("4");
    if (mp.Eof() || semPagamento) {
        Linha(15, u"<detPag>");
        Numero(15, u"tPag", QStringLiteral("90"));
        Numero(25, u"vPag", QStringLiteral("0.00"));
        Linha(15, u"</detPag>");
        Linha(15, u"</pag>");
        return;
    }
    struct Pagamento {
        QString codigo;
        qint64 valor;
        QString descricao;
    };
    std::vector<Pagamento> pagamentos;
    for (; !mp.Eof(); mp.MoveNext())
        pagamentos.push_back({vb::Format(vb::Trim(mp[0].toString()), QStringLiteral("00")), Centavos(mp[1].toDouble()),
                              vb::Trim(mp[2].toString())});
    // The payments add up to vNF ("90", no payment, aside), or go over it by the change the
    // clerk gave back (vTroco: cash tendered above the total, or two means that add above it).
    // The stored ones may fall a little short or over: vNF is summed from the items as written,
    // and an invoice saved before the cent rounding or imported kept the header's unrounded
    // total: half a cent off each rounded amount of an item (its value, IPI, ST, FCP-ST, import
    // tax), two cents an item. One payment within those cents takes vNF; payments short of the
    // total by more are the clerk's to mend, as the authority refuses them (rule 865).
    // "91 - Pagamento posterior" pays nothing now (vPag 0.00, rule 904) and leaves the rest of
    // the total to be paid later, as rule 865 takes it.
    const qint64 vNF = TotalNota(soma_);
    const qint64 arredondamento = 2 * std::max(1, nItem_ - 1);
    auto semValor = [](const QString& codigo) { return codigo == QLatin1String("90") || codigo == QLatin1String("91"); };
    qint64 pago = 0;
    int contados = 0;
    bool posterior = false;
    for (const Pagamento& p : pagamentos) {
        posterior = posterior || p.codigo == QLatin1String("91");
        if (!semValor(p.codigo)) {
            pago += p.valor;
            ++contados;
        }
    }
    qint64 troco = 0;
    if (contados == 1 && pago != vNF && std::abs(pago - vNF) <= arredondamento) {
        for (Pagamento& p : pagamentos)
            if (!semValor(p.codigo))
                p.valor = vNF;
    } else if (contados > 0 && pago > vNF) {
        troco = pago - vNF;
    } else if (contados > 0 && pago < vNF && !posterior) {
        auto reais = [](qint64 c) { return vb::Format(double(c) / 100, QStringLiteral("#,##0.00")); };
        throw Recusa{(contados > 1 ? QStringLiteral("Erro! A soma das formas de pagamento (R$ ")
                                   : QStringLiteral("Erro! O valor da forma de pagamento (R$ ")) +
                         reais(pago) + QStringLiteral(") é menor que o total da nota (R$ ") + reais(vNF) +
                         QStringLiteral(")! Corrija o valor no campo Meio de Pagamento da aba Encerramento e "
                                        "salve a nota novamente."),
                     dlg::vbCritical, kATENCAO};
    }
    for (const Pagamento& p : pagamentos) {
        Linha(15, u"<detPag>");
        // Whether it is paid in cash or in term is the payment term's: instalments make any
        // means a payment in term (cash paid later included), and the authority refuses them
        // beside one marked in cash (rule 853).
        if (aPrazo_ && !semValor(p.codigo))
            Numero(15, u"indPag", QStringLiteral("1"));
        else if (p.codigo == QLatin1String("01"))
            Numero(15, u"indPag", QStringLiteral("0"));
        else if (p.codigo == QLatin1String("15"))
            Numero(15, u"indPag", QStringLiteral("1"));
        Numero(15, u"tPag", p.codigo);
        // "99 - Outros" carries its description (rule 441): the means' own name as stored.
        if (p.codigo == QLatin1String("99") && p.descricao.size() >= 2)
            Texto(15, u"xPag", p.descricao);
        Numero(25, u"vPag", semValor(p.codigo) ? QStringLiteral("0.00") : Valor(double(p.valor) / 100, 2));
        Linha(15, u"</detPag>");
    }
    if (troco > 0)
        Numero(15, u"vTroco", Valor(double(troco) / 100, 2));
    Linha(15, u"</pag>");
}

// ---------------------------------------------------------------------------------------------
// Additional information and export

void Gerador::GeraInfAdic()
{
    bool conteudo = false;
    QString livre;
    if (totalQBCMonoRet_ > 0) {
        livre = QStringLiteral("BC Icms monofasico em kg: ") + vb::CStr(totalQBCMonoRet_) +
                QStringLiteral(" V.Icms monofasico: ") + vb::Format(totalVICMSMonoRet_, QStringLiteral("Currency")) +
                QLatin1Char(';');
        conteudo = true;
    }
    const QStringList mensagens = {tela_.Text5, tela_.Text6, tela_.Text7, tela_.txtmsg2, tela_.txtMsgPed};
    for (const QString& m : mensagens)
        if (!m.isEmpty())
            conteudo = true;
    if (totalTributos_ != 0) {
        conteudo = true;
        const QString total = vb::Trim(tela_.txtVrNF);
        const double vrnf = vb::IsNumeric(total) ? vb::CDbl(total) : CabNumero("vrnf");
        auto parte = [vrnf](double valor, const char* prefixo) {
            if (valor == 0)
                return QString();
            const double perc = vrnf != 0 ? valor / vrnf * 100 : 0;
            return QString::fromUtf8(prefixo) + vb::Format(valor, QStringLiteral("#####0.00")) + QStringLiteral(" (") +
                   vb::Format(perc, QStringLiteral("####0.00")) + QStringLiteral("%) ");
        };
        const QString frase = QStringLiteral("Valor Aprox. dos Tributos ") +
                              vb::Format(totalTributos_, QStringLiteral("Currency")) + QLatin1Char(' ') +
                              parte(totalTribEstadual_, "Trib.Estaduais: ") +
                              parte(totalTribFederal_, "Trib.Federais: ") +
                              parte(totalTribMunicipal_, "Trib.Municipais: ") +
                              QStringLiteral("; (Conforme Lei Fed. 12.741/12) Fonte IBPT.");
        livre = vb::Trim(livre) + frase;
    }
    const bool nota = vb::Trim(foraEstado_) == QLatin1String("S") && !vb::Trim(placaVeiculo_).isEmpty();
    QString infCpl;
    if (conteudo) {
        if (!vb::Trim(livre).isEmpty())
            infCpl = vb::Trim(livre) + QLatin1Char(';');
        for (const QString& m : mensagens)
            infCpl += vb::Trim(m);
        // Line breaks of the messages become ";" as the system writes them elsewhere.
        for (QChar& c : infCpl)
            if (c.unicode() < 0x20)
                c = c == QLatin1Char('\n') ? QLatin1Char(';') : QLatin1Char(' ');
        infCpl = vb::Trim(infCpl);
    }
    // The messages are the clerk's: what the request cannot carry whole (with what the note adds
    // to them, as the estimate of the taxes) goes back to be shortened, never loses its end.
    if (const qsizetype tamanho = TextoPlano(infCpl).size(); tamanho > saida::kMaximoMensagem)
        throw Recusa{QStringLiteral("Erro! As informações complementares da nota (as mensagens e o que a nota "
                                    "acrescenta a elas) têm %1 caracteres, e a NF-e leva no máximo %2! Encurte a "
                                    "mensagem da nota e salve a nota novamente.")
                         .arg(tamanho)
                         .arg(saida::kMaximoMensagem),
                     dlg::vbCritical, kATENCAO};
    // The layout takes no empty infCpl and no empty infAdic.
    if (!infCpl.isEmpty() || nota) {
        Linha(20, u"<infAdic>");
        if (!infCpl.isEmpty())
            Texto(25, u"infCpl", infCpl);
        if (nota) {
            Linha(1, u"<obsCont xCampo=\"veicTransp\">");
            Texto(1, u"xTexto",
                  vb::Trim(placaVeiculo_) + QLatin1Char(';') + vb::Trim(ufPlacaVeiculo_));
            Linha(1, u"</obsCont>");
        }
        Linha(20, u"</infAdic>");
    }
    if (Var.TipoOperacaoExterior == QLatin1String("E")) {
        const QString titulo = QStringLiteral("NF DE EXPORTAÇÃO");
        const QString aviso = kCrLf + QStringLiteral("*Para devolução deixe em branco");
        const QString uf = vb::Trim(dlg::InputBoxEx(QStringLiteral("UF DE EMBARQUE:") + aviso, titulo).value_or(QString()));
        const QString local =
            vb::Trim(dlg::InputBoxEx(QStringLiteral("LOCAL DE EMBARQUE:") + aviso, titulo).value_or(QString()));
        if (!uf.isEmpty() && !local.isEmpty()) {
            Linha(25, u"<exporta>");
            Numero(25, u"UFSaidaPais", uf.toUpper());
            Texto(25, u"xLocExporta", local.toUpper());
            Linha(25, u"</exporta>");
        }
    }
}

}  // namespace detail

ResultadoXml GeraXmlNfe(const NotaTela& tela, const std::function<void(const QString&)>& progresso)
{
    detail::Gerador g(tela, progresso);
    return g.Executa();
}

}  // namespace nfe
