/*
 * Answers what a LaTeX token stands for: its Unicode text, its spacing class, its Typst spelling,
 * and whether it is a space, an accent, a font switch or an integral. Symbols are kept in constant
 * rows that two hash maps index on first use, one for commands and one for plain characters; the
 * shorter tables are scanned from the top. Names are compared without their backslash and with
 * regard to case. symbolClass tries the maps first and the function name lists second, and
 * takesLimits builds on its answer. The pointers handed out lead into static data that is not
 * changed once built.
 */
#include "capture/formula/symbol_tables.h"

#include <QHash>

#include <array>

namespace qx::capture::latex {

namespace {

// One line of the two symbol tables. Its views look at string literals, which live as long as the
// program, so makeMap can keep the views themselves instead of copies. The order of the fields
// matters, because the tables fill them by position.
struct Row {
    // For a command this is the name without its backslash, because symbol strips that before it
    // searches; for a plain character it is the character itself.
    QStringView key;
    // The symbol as Unicode text, mostly a single character but a whole word for bmod.
    QStringView text;
    SymbolClass symbolClass;
    // The Typst spelling, which can be a name such as alpha, a shorthand such as <= or an escape
    // such as \$. An empty one is passed on to SymbolInfo as it stands.
    QStringView typst;
};

// Commands that stand for one symbol. Case matters: gamma and Gamma are separate rows. Synonyms
// such as le and leq each have their own row with the same contents. For epsilon and phi the
// variants cross over: LaTeX's plain name is Typst's .alt form and the var name is Typst's plain
// one, whereas theta, rho and sigma keep the same order in both.
constexpr Row commandRows[] = {
    {u"alpha", u"\u03B1", SymbolClass::Ordinary, u"alpha"},
    {u"beta", u"\u03B2", SymbolClass::Ordinary, u"beta"},
    {u"gamma", u"\u03B3", SymbolClass::Ordinary, u"gamma"},
    {u"delta", u"\u03B4", SymbolClass::Ordinary, u"delta"},
    {u"epsilon", u"\u03F5", SymbolClass::Ordinary, u"epsilon.alt"},
    {u"varepsilon", u"\u03B5", SymbolClass::Ordinary, u"epsilon"},
    {u"zeta", u"\u03B6", SymbolClass::Ordinary, u"zeta"},
    {u"eta", u"\u03B7", SymbolClass::Ordinary, u"eta"},
    {u"theta", u"\u03B8", SymbolClass::Ordinary, u"theta"},
    {u"vartheta", u"\u03D1", SymbolClass::Ordinary, u"theta.alt"},
    {u"iota", u"\u03B9", SymbolClass::Ordinary, u"iota"},
    {u"kappa", u"\u03BA", SymbolClass::Ordinary, u"kappa"},
    {u"varkappa", u"\u03F0", SymbolClass::Ordinary, u"kappa.alt"},
    {u"lambda", u"\u03BB", SymbolClass::Ordinary, u"lambda"},
    {u"mu", u"\u03BC", SymbolClass::Ordinary, u"mu"},
    {u"nu", u"\u03BD", SymbolClass::Ordinary, u"nu"},
    {u"xi", u"\u03BE", SymbolClass::Ordinary, u"xi"},
    {u"omicron", u"\u03BF", SymbolClass::Ordinary, u"omicron"},
    {u"pi", u"\u03C0", SymbolClass::Ordinary, u"pi"},
    {u"varpi", u"\u03D6", SymbolClass::Ordinary, u"pi.alt"},
    {u"rho", u"\u03C1", SymbolClass::Ordinary, u"rho"},
    {u"varrho", u"\u03F1", SymbolClass::Ordinary, u"rho.alt"},
    {u"sigma", u"\u03C3", SymbolClass::Ordinary, u"sigma"},
    {u"varsigma", u"\u03C2", SymbolClass::Ordinary, u"sigma.alt"},
    {u"tau", u"\u03C4", SymbolClass::Ordinary, u"tau"},
    {u"upsilon", u"\u03C5", SymbolClass::Ordinary, u"upsilon"},
    {u"phi", u"\u03D5", SymbolClass::Ordinary, u"phi.alt"},
    {u"varphi", u"\u03C6", SymbolClass::Ordinary, u"phi"},
    {u"chi", u"\u03C7", SymbolClass::Ordinary, u"chi"},
    {u"psi", u"\u03C8", SymbolClass::Ordinary, u"psi"},
    {u"omega", u"\u03C9", SymbolClass::Ordinary, u"omega"},
    {u"Gamma", u"\u0393", SymbolClass::Ordinary, u"Gamma"},
    {u"Delta", u"\u0394", SymbolClass::Ordinary, u"Delta"},
    {u"Theta", u"\u0398", SymbolClass::Ordinary, u"Theta"},
    {u"Lambda", u"\u039B", SymbolClass::Ordinary, u"Lambda"},
    {u"Xi", u"\u039E", SymbolClass::Ordinary, u"Xi"},
    {u"Pi", u"\u03A0", SymbolClass::Ordinary, u"Pi"},
    {u"Sigma", u"\u03A3", SymbolClass::Ordinary, u"Sigma"},
    {u"Upsilon", u"\u03A5", SymbolClass::Ordinary, u"Upsilon"},
    {u"Phi", u"\u03A6", SymbolClass::Ordinary, u"Phi"},
    {u"Psi", u"\u03A8", SymbolClass::Ordinary, u"Psi"},
    {u"Omega", u"\u03A9", SymbolClass::Ordinary, u"Omega"},
    {u"varGamma", u"\u0393", SymbolClass::Ordinary, u"Gamma"},
    {u"varDelta", u"\u0394", SymbolClass::Ordinary, u"Delta"},
    {u"varTheta", u"\u0398", SymbolClass::Ordinary, u"Theta"},
    {u"varLambda", u"\u039B", SymbolClass::Ordinary, u"Lambda"},
    {u"varXi", u"\u039E", SymbolClass::Ordinary, u"Xi"},
    {u"varPi", u"\u03A0", SymbolClass::Ordinary, u"Pi"},
    {u"varSigma", u"\u03A3", SymbolClass::Ordinary, u"Sigma"},
    {u"varUpsilon", u"\u03A5", SymbolClass::Ordinary, u"Upsilon"},
    {u"varPhi", u"\u03A6", SymbolClass::Ordinary, u"Phi"},
    {u"varPsi", u"\u03A8", SymbolClass::Ordinary, u"Psi"},
    {u"varOmega", u"\u03A9", SymbolClass::Ordinary, u"Omega"},
    {u"infty", u"\u221E", SymbolClass::Ordinary, u"infinity"},
    {u"partial", u"\u2202", SymbolClass::Ordinary, u""},
    {u"nabla", u"\u2207", SymbolClass::Ordinary, u"nabla"},
    {u"hbar", u"\u210F", SymbolClass::Ordinary, u""},
    {u"hslash", u"\u210F", SymbolClass::Ordinary, u""},
    {u"ell", u"\u2113", SymbolClass::Ordinary, u"ell"},
    {u"Re", u"\u211C", SymbolClass::Ordinary, u""},
    {u"Im", u"\u2111", SymbolClass::Ordinary, u""},
    {u"wp", u"\u2118", SymbolClass::Ordinary, u""},
    {u"aleph", u"\u2135", SymbolClass::Ordinary, u"aleph"},
    {u"beth", u"\u2136", SymbolClass::Ordinary, u""},
    {u"imath", u"\u0131", SymbolClass::Ordinary, u""},
    {u"jmath", u"\u0237", SymbolClass::Ordinary, u""},
    {u"emptyset", u"\u2205", SymbolClass::Ordinary, u"emptyset"},
    {u"varnothing", u"\u2205", SymbolClass::Ordinary, u"emptyset"},
    {u"forall", u"\u2200", SymbolClass::Ordinary, u"forall"},
    {u"exists", u"\u2203", SymbolClass::Ordinary, u"exists"},
    {u"nexists", u"\u2204", SymbolClass::Ordinary, u""},
    {u"neg", u"\u00AC", SymbolClass::Ordinary, u""},
    {u"lnot", u"\u00AC", SymbolClass::Ordinary, u""},
    {u"angle", u"\u2220", SymbolClass::Ordinary, u"angle"},
    {u"measuredangle", u"\u2221", SymbolClass::Ordinary, u""},
    {u"triangle", u"\u25B3", SymbolClass::Ordinary, u""},
    {u"square", u"\u25A1", SymbolClass::Ordinary, u""},
    {u"Box", u"\u25A1", SymbolClass::Ordinary, u""},
    {u"blacksquare", u"\u25A0", SymbolClass::Ordinary, u""},
    {u"diamondsuit", u"\u2662", SymbolClass::Ordinary, u""},
    {u"prime", u"\u2032", SymbolClass::Ordinary, u"prime"},
    {u"backprime", u"\u2035", SymbolClass::Ordinary, u""},
    {u"degree", u"\u00B0", SymbolClass::Ordinary, u"degree"},
    {u"top", u"\u22A4", SymbolClass::Ordinary, u""},
    {u"bot", u"\u22A5", SymbolClass::Ordinary, u""},
    {u"surd", u"\u221A", SymbolClass::Ordinary, u""},
    {u"ldots", u"\u2026", SymbolClass::Ordinary, u"dots.h"},
    {u"dots", u"\u2026", SymbolClass::Ordinary, u"dots.h"},
    {u"dotsc", u"\u2026", SymbolClass::Ordinary, u"dots.h"},
    {u"cdots", u"\u22EF", SymbolClass::Ordinary, u""},
    {u"dotsb", u"\u22EF", SymbolClass::Ordinary, u""},
    {u"dotsm", u"\u22EF", SymbolClass::Ordinary, u""},
    {u"vdots", u"\u22EE", SymbolClass::Ordinary, u"dots.v"},
    {u"ddots", u"\u22F1", SymbolClass::Ordinary, u"dots.down"},
    {u"backslash", u"\u2216", SymbolClass::Ordinary, u""},
    {u"clubsuit", u"\u2663", SymbolClass::Ordinary, u""},
    {u"heartsuit", u"\u2661", SymbolClass::Ordinary, u""},
    {u"spadesuit", u"\u2660", SymbolClass::Ordinary, u""},
    {u"flat", u"\u266D", SymbolClass::Ordinary, u""},
    {u"natural", u"\u266E", SymbolClass::Ordinary, u""},
    {u"sharp", u"\u266F", SymbolClass::Ordinary, u""},
    {u"checkmark", u"\u2713", SymbolClass::Ordinary, u""},
    {u"S", u"\u00A7", SymbolClass::Ordinary, u""},
    {u"P", u"\u00B6", SymbolClass::Ordinary, u""},
    {u"copyright", u"\u00A9", SymbolClass::Ordinary, u""},
    {u"%", u"%", SymbolClass::Ordinary, u""},
    {u"$", u"$", SymbolClass::Ordinary, u"\\$"},
    {u"#", u"#", SymbolClass::Ordinary, u"\\#"},
    {u"&", u"&", SymbolClass::Ordinary, u"\\&"},
    {u"_", u"_", SymbolClass::Ordinary, u"\\_"},
    {u"|", u"\u2016", SymbolClass::Ordinary, u""},
    {u"Vert", u"\u2016", SymbolClass::Ordinary, u""},
    {u"vert", u"|", SymbolClass::Ordinary, u""},
    {u"sum", u"\u2211", SymbolClass::LargeOperator, u"sum"},
    {u"prod", u"\u220F", SymbolClass::LargeOperator, u"product"},
    {u"coprod", u"\u2210", SymbolClass::LargeOperator, u""},
    {u"int", u"\u222B", SymbolClass::LargeOperator, u"integral"},
    {u"iint", u"\u222C", SymbolClass::LargeOperator, u"integral.double"},
    {u"iiint", u"\u222D", SymbolClass::LargeOperator, u"integral.triple"},
    {u"oint", u"\u222E", SymbolClass::LargeOperator, u"integral.cont"},
    {u"oiint", u"\u222F", SymbolClass::LargeOperator, u""},
    {u"intop", u"\u222B", SymbolClass::LargeOperator, u"integral"},
    {u"smallint", u"\u222B", SymbolClass::LargeOperator, u"integral"},
    {u"bigcup", u"\u22C3", SymbolClass::LargeOperator, u""},
    {u"bigcap", u"\u22C2", SymbolClass::LargeOperator, u""},
    {u"bigsqcup", u"\u2A06", SymbolClass::LargeOperator, u""},
    {u"bigvee", u"\u22C1", SymbolClass::LargeOperator, u""},
    {u"bigwedge", u"\u22C0", SymbolClass::LargeOperator, u""},
    {u"bigoplus", u"\u2A01", SymbolClass::LargeOperator, u""},
    {u"bigotimes", u"\u2A02", SymbolClass::LargeOperator, u""},
    {u"bigodot", u"\u2A00", SymbolClass::LargeOperator, u""},
    {u"biguplus", u"\u2A04", SymbolClass::LargeOperator, u""},
    {u"circ", u"\u2218", SymbolClass::Binary, u""},
    {u"star", u"\u22C6", SymbolClass::Binary, u""},
    {u"dagger", u"\u2020", SymbolClass::Binary, u""},
    {u"ddagger", u"\u2021", SymbolClass::Binary, u""},
    {u"pm", u"\u00B1", SymbolClass::Binary, u"plus.minus"},
    {u"mp", u"\u2213", SymbolClass::Binary, u"minus.plus"},
    {u"times", u"\u00D7", SymbolClass::Binary, u"times"},
    {u"div", u"\u00F7", SymbolClass::Binary, u"div"},
    {u"cdot", u"\u22C5", SymbolClass::Binary, u"dot.op"},
    {u"cdotp", u"\u22C5", SymbolClass::Binary, u"dot.op"},
    {u"centerdot", u"\u22C5", SymbolClass::Binary, u"dot.op"},
    {u"ast", u"\u2217", SymbolClass::Binary, u""},
    {u"bullet", u"\u2219", SymbolClass::Binary, u""},
    {u"oplus", u"\u2295", SymbolClass::Binary, u""},
    {u"ominus", u"\u2296", SymbolClass::Binary, u""},
    {u"otimes", u"\u2297", SymbolClass::Binary, u""},
    {u"oslash", u"\u2298", SymbolClass::Binary, u""},
    {u"odot", u"\u2299", SymbolClass::Binary, u""},
    {u"cup", u"\u222A", SymbolClass::Binary, u"union"},
    {u"cap", u"\u2229", SymbolClass::Binary, u""},
    {u"sqcup", u"\u2294", SymbolClass::Binary, u""},
    {u"sqcap", u"\u2293", SymbolClass::Binary, u""},
    {u"vee", u"\u2228", SymbolClass::Binary, u""},
    {u"lor", u"\u2228", SymbolClass::Binary, u""},
    {u"wedge", u"\u2227", SymbolClass::Binary, u""},
    {u"land", u"\u2227", SymbolClass::Binary, u""},
    {u"setminus", u"\u2216", SymbolClass::Binary, u""},
    {u"smallsetminus", u"\u2216", SymbolClass::Binary, u""},
    {u"wr", u"\u2240", SymbolClass::Binary, u""},
    {u"diamond", u"\u22C4", SymbolClass::Binary, u""},
    {u"uplus", u"\u228E", SymbolClass::Binary, u""},
    {u"amalg", u"\u2A3F", SymbolClass::Binary, u""},
    {u"triangleleft", u"\u25C3", SymbolClass::Binary, u""},
    {u"triangleright", u"\u25B9", SymbolClass::Binary, u""},
    {u"bigtriangleup", u"\u25B3", SymbolClass::Binary, u""},
    {u"bigtriangledown", u"\u25BD", SymbolClass::Binary, u""},
    {u"ltimes", u"\u22C9", SymbolClass::Binary, u""},
    {u"rtimes", u"\u22CA", SymbolClass::Binary, u""},
    {u"boxplus", u"\u229E", SymbolClass::Binary, u""},
    {u"boxtimes", u"\u22A0", SymbolClass::Binary, u""},
    {u"divideontimes", u"\u22C7", SymbolClass::Binary, u""},
    {u"bmod", u"mod", SymbolClass::Binary, u"mod"},
    {u"therefore", u"\u2234", SymbolClass::Relation, u"therefore"},
    {u"because", u"\u2235", SymbolClass::Relation, u"because"},
    {u"leq", u"\u2264", SymbolClass::Relation, u"<="},
    {u"le", u"\u2264", SymbolClass::Relation, u"<="},
    {u"geq", u"\u2265", SymbolClass::Relation, u">="},
    {u"ge", u"\u2265", SymbolClass::Relation, u">="},
    {u"leqslant", u"\u2A7D", SymbolClass::Relation, u""},
    {u"geqslant", u"\u2A7E", SymbolClass::Relation, u""},
    {u"leqq", u"\u2266", SymbolClass::Relation, u""},
    {u"geqq", u"\u2267", SymbolClass::Relation, u""},
    {u"neq", u"\u2260", SymbolClass::Relation, u"!="},
    {u"ne", u"\u2260", SymbolClass::Relation, u"!="},
    {u"lt", u"<", SymbolClass::Relation, u""},
    {u"gt", u">", SymbolClass::Relation, u""},
    {u"equiv", u"\u2261", SymbolClass::Relation, u"equiv"},
    {u"approx", u"\u2248", SymbolClass::Relation, u"approx"},
    {u"approxeq", u"\u224A", SymbolClass::Relation, u""},
    {u"sim", u"\u223C", SymbolClass::Relation, u""},
    {u"simeq", u"\u2243", SymbolClass::Relation, u""},
    {u"cong", u"\u2245", SymbolClass::Relation, u""},
    {u"ncong", u"\u2247", SymbolClass::Relation, u""},
    {u"nsim", u"\u2241", SymbolClass::Relation, u""},
    {u"propto", u"\u221D", SymbolClass::Relation, u"prop"},
    {u"ll", u"\u226A", SymbolClass::Relation, u"<<"},
    {u"gg", u"\u226B", SymbolClass::Relation, u">>"},
    {u"lll", u"\u22D8", SymbolClass::Relation, u""},
    {u"ggg", u"\u22D9", SymbolClass::Relation, u""},
    {u"lesssim", u"\u2272", SymbolClass::Relation, u""},
    {u"gtrsim", u"\u2273", SymbolClass::Relation, u""},
    {u"nleq", u"\u2270", SymbolClass::Relation, u""},
    {u"ngeq", u"\u2271", SymbolClass::Relation, u""},
    {u"nless", u"\u226E", SymbolClass::Relation, u""},
    {u"ngtr", u"\u226F", SymbolClass::Relation, u""},
    {u"prec", u"\u227A", SymbolClass::Relation, u""},
    {u"succ", u"\u227B", SymbolClass::Relation, u""},
    {u"preceq", u"\u2AAF", SymbolClass::Relation, u""},
    {u"succeq", u"\u2AB0", SymbolClass::Relation, u""},
    {u"subset", u"\u2282", SymbolClass::Relation, u"subset"},
    {u"supset", u"\u2283", SymbolClass::Relation, u"supset"},
    {u"subseteq", u"\u2286", SymbolClass::Relation, u"subset.eq"},
    {u"supseteq", u"\u2287", SymbolClass::Relation, u"supset.eq"},
    {u"subsetneq", u"\u228A", SymbolClass::Relation, u""},
    {u"supsetneq", u"\u228B", SymbolClass::Relation, u""},
    {u"nsubseteq", u"\u2288", SymbolClass::Relation, u""},
    {u"nsupseteq", u"\u2289", SymbolClass::Relation, u""},
    {u"sqsubseteq", u"\u2291", SymbolClass::Relation, u""},
    {u"sqsupseteq", u"\u2292", SymbolClass::Relation, u""},
    {u"in", u"\u2208", SymbolClass::Relation, u"in"},
    {u"notin", u"\u2209", SymbolClass::Relation, u"in.not"},
    {u"ni", u"\u220B", SymbolClass::Relation, u""},
    {u"owns", u"\u220B", SymbolClass::Relation, u""},
    {u"perp", u"\u22A5", SymbolClass::Relation, u"perp"},
    {u"parallel", u"\u2225", SymbolClass::Relation, u"parallel"},
    {u"nparallel", u"\u2226", SymbolClass::Relation, u""},
    {u"mid", u"\u2223", SymbolClass::Relation, u""},
    {u"nmid", u"\u2224", SymbolClass::Relation, u""},
    {u"vdash", u"\u22A2", SymbolClass::Relation, u""},
    {u"dashv", u"\u22A3", SymbolClass::Relation, u""},
    {u"models", u"\u22A8", SymbolClass::Relation, u""},
    {u"vDash", u"\u22A8", SymbolClass::Relation, u""},
    {u"asymp", u"\u224D", SymbolClass::Relation, u""},
    {u"doteq", u"\u2250", SymbolClass::Relation, u""},
    {u"triangleq", u"\u225C", SymbolClass::Relation, u""},
    {u"coloneqq", u"\u2254", SymbolClass::Relation, u""},
    {u"eqqcolon", u"\u2255", SymbolClass::Relation, u""},
    {u"bowtie", u"\u22C8", SymbolClass::Relation, u""},
    {u"smile", u"\u2323", SymbolClass::Relation, u""},
    {u"frown", u"\u2322", SymbolClass::Relation, u""},
    {u"to", u"\u2192", SymbolClass::Relation, u"->"},
    {u"rightarrow", u"\u2192", SymbolClass::Relation, u"->"},
    {u"leftarrow", u"\u2190", SymbolClass::Relation, u"<-"},
    {u"gets", u"\u2190", SymbolClass::Relation, u"<-"},
    {u"leftrightarrow", u"\u2194", SymbolClass::Relation, u"<->"},
    {u"Rightarrow", u"\u21D2", SymbolClass::Relation, u"=>"},
    {u"Leftarrow", u"\u21D0", SymbolClass::Relation, u""},
    {u"Leftrightarrow", u"\u21D4", SymbolClass::Relation, u"<=>"},
    {u"iff", u"\u27FA", SymbolClass::Relation, u"<==>"},
    {u"implies", u"\u27F9", SymbolClass::Relation, u"==>"},
    {u"impliedby", u"\u27F8", SymbolClass::Relation, u""},
    {u"mapsto", u"\u21A6", SymbolClass::Relation, u"|->"},
    {u"longrightarrow", u"\u27F6", SymbolClass::Relation, u"-->"},
    {u"longleftarrow", u"\u27F5", SymbolClass::Relation, u"<--"},
    {u"longleftrightarrow", u"\u27F7", SymbolClass::Relation, u""},
    {u"Longrightarrow", u"\u27F9", SymbolClass::Relation, u"==>"},
    {u"Longleftarrow", u"\u27F8", SymbolClass::Relation, u""},
    {u"Longleftrightarrow", u"\u27FA", SymbolClass::Relation, u"<==>"},
    {u"longmapsto", u"\u27FC", SymbolClass::Relation, u""},
    {u"uparrow", u"\u2191", SymbolClass::Relation, u""},
    {u"downarrow", u"\u2193", SymbolClass::Relation, u""},
    {u"updownarrow", u"\u2195", SymbolClass::Relation, u""},
    {u"Uparrow", u"\u21D1", SymbolClass::Relation, u""},
    {u"Downarrow", u"\u21D3", SymbolClass::Relation, u""},
    {u"nearrow", u"\u2197", SymbolClass::Relation, u""},
    {u"searrow", u"\u2198", SymbolClass::Relation, u""},
    {u"swarrow", u"\u2199", SymbolClass::Relation, u""},
    {u"nwarrow", u"\u2196", SymbolClass::Relation, u""},
    {u"hookrightarrow", u"\u21AA", SymbolClass::Relation, u""},
    {u"hookleftarrow", u"\u21A9", SymbolClass::Relation, u""},
    {u"rightleftharpoons", u"\u21CC", SymbolClass::Relation, u""},
    {u"leftrightharpoons", u"\u21CB", SymbolClass::Relation, u""},
    {u"rightharpoonup", u"\u21C0", SymbolClass::Relation, u""},
    {u"leftharpoonup", u"\u21BC", SymbolClass::Relation, u""},
    {u"rightrightarrows", u"\u21C9", SymbolClass::Relation, u""},
    {u"leftleftarrows", u"\u21C7", SymbolClass::Relation, u""},
    {u"twoheadrightarrow", u"\u21A0", SymbolClass::Relation, u""},
    {u"rightsquigarrow", u"\u21DD", SymbolClass::Relation, u""},
    {u"{", u"{", SymbolClass::Open, u"{"},
    {u"lbrace", u"{", SymbolClass::Open, u"{"},
    {u"lbrack", u"[", SymbolClass::Open, u""},
    {u"langle", u"\u27E8", SymbolClass::Open, u""},
    {u"lfloor", u"\u230A", SymbolClass::Open, u""},
    {u"lceil", u"\u2308", SymbolClass::Open, u""},
    {u"lvert", u"|", SymbolClass::Open, u""},
    {u"lVert", u"\u2016", SymbolClass::Open, u""},
    {u"lgroup", u"\u27EE", SymbolClass::Open, u""},
    {u"ulcorner", u"\u231C", SymbolClass::Open, u""},
    {u"}", u"}", SymbolClass::Close, u"}"},
    {u"rbrace", u"}", SymbolClass::Close, u"}"},
    {u"rbrack", u"]", SymbolClass::Close, u""},
    {u"rangle", u"\u27E9", SymbolClass::Close, u""},
    {u"rfloor", u"\u230B", SymbolClass::Close, u""},
    {u"rceil", u"\u2309", SymbolClass::Close, u""},
    {u"rvert", u"|", SymbolClass::Close, u""},
    {u"rVert", u"\u2016", SymbolClass::Close, u""},
    {u"rgroup", u"\u27EF", SymbolClass::Close, u""},
    {u"urcorner", u"\u231D", SymbolClass::Close, u""},
    {u"colon", u":", SymbolClass::Punctuation, u""},
};

// Characters that need a class or a different glyph when they stand without a backslash. The
// hyphen becomes a true minus sign, the asterisk a centred operator and the apostrophe a prime.
// The exclamation and question marks are Close, so they are classed like a bracket that ends its
// operand. The colon is a relation here, while the command \colon is punctuation. Letters, digits
// and the bare bar have no row, and symbolClass treats them as Ordinary.
constexpr Row characterRows[] = {
    {u"+", u"+", SymbolClass::Binary, u""},
    {u"-", u"\u2212", SymbolClass::Binary, u""},
    {u"*", u"\u2217", SymbolClass::Binary, u""},
    {u"=", u"=", SymbolClass::Relation, u""},
    {u"<", u"<", SymbolClass::Relation, u""},
    {u">", u">", SymbolClass::Relation, u""},
    {u":", u":", SymbolClass::Relation, u""},
    {u"(", u"(", SymbolClass::Open, u""},
    {u"[", u"[", SymbolClass::Open, u""},
    {u")", u")", SymbolClass::Close, u""},
    {u"]", u"]", SymbolClass::Close, u""},
    {u",", u",", SymbolClass::Punctuation, u""},
    {u";", u";", SymbolClass::Punctuation, u""},
    {u"!", u"!", SymbolClass::Close, u""},
    {u"?", u"?", SymbolClass::Close, u""},
    {u"'", u"\u2032", SymbolClass::Ordinary, u"'"},
};

// Functions whose scripts stay at the side. They have no row in commandRows, so symbol returns
// null for them and symbolClass has to look here. The count in the type must match the list: a
// larger one would leave empty views at the end, and isFunctionName would then accept an empty
// name.
constexpr std::array<QStringView, 22> functionNames = {
    u"sin",
    u"cos",
    u"tan",
    u"cot",
    u"sec",
    u"csc",
    u"arcsin",
    u"arccos",
    u"arctan",
    u"sinh",
    u"cosh",
    u"tanh",
    u"coth",
    u"log",
    u"ln",
    u"lg",
    u"exp",
    u"arg",
    u"deg",
    u"dim",
    u"ker",
    u"hom",
};

// Functions whose subscript goes underneath in display style, as below \lim. A name belongs either
// here or in functionNames; symbolClass asks this list first, so it would win if a name stood in
// both.
constexpr std::array<QStringView, 10> limitFunctionNames = {
    u"lim",
    u"liminf",
    u"limsup",
    u"max",
    u"min",
    u"sup",
    u"inf",
    u"det",
    u"gcd",
    u"Pr",
};

// Each of these also has a LargeOperator row in commandRows, but that class alone cannot tell an
// integral from a sum. A new integral command therefore needs an entry in both places.
constexpr std::array<QStringView, 7> integralNames = {
    u"int",
    u"iint",
    u"iiint",
    u"oint",
    u"oiint",
    u"intop",
    u"smallint",
};

struct Space {
    QStringView name;
    // Measured in quads, where 1 quad is 1 em. TeX's thin, medium and thick spaces of 3, 4 and 5
    // eighteenths of an em are thus 1/6, 2/9 and 5/18.
    double width;
};

// Negative spaces are listed with width 0 rather than left out, so that spaceWidth still
// recognises them as spaces; without their rows they would give -1, the answer for something that
// is no space at all. Names are stored without the backslash, so the row for ! serves \! while a
// bare ! is a symbol in characterRows.
constexpr Space spaces[] = {
    {u",", 1.0 / 6},
    {u":", 2.0 / 9},
    {u">", 2.0 / 9},
    {u";", 5.0 / 18},
    {u" ", 1.0 / 3},
    {u"~", 1.0 / 3},
    {u"quad", 1},
    {u"qquad", 2},
    {u"enspace", 0.5},
    {u"enskip", 0.5},
    {u"thinspace", 1.0 / 6},
    {u"medspace", 2.0 / 9},
    {u"thickspace", 5.0 / 18},
    {u"!", 0},
    {u"negthinspace", 0},
    {u"negmedspace", 0},
    {u"negthickspace", 0},
    {u"space", 1.0 / 3},
    {u"nobreakspace", 1.0 / 3},
};

// Each row holds the command, the mark as text, two flags and the Typst name. The first flag is
// set on the rows whose mark goes below the base, such as underbrace, and the second on those
// whose mark spans the whole base. hat and widehat share the mark and the Typst name, so only the
// second flag tells them apart, and the same goes for vec and overrightarrow. Both flags are plain
// booleans filled by position, so swapping them would still compile.
constexpr AccentInfo accents[] = {
    {u"hat", u"^", false, false, u"hat"},
    {u"widehat", u"^", false, true, u"hat"},
    {u"check", u"\u02C7", false, false, u"caron"},
    {u"widecheck", u"\u02C7", false, true, u"caron"},
    {u"tilde", u"~", false, false, u"tilde"},
    {u"widetilde", u"~", false, true, u"tilde"},
    {u"acute", u"\u00B4", false, false, u"acute"},
    {u"grave", u"`", false, false, u"grave"},
    {u"dot", u"\u02D9", false, false, u"dot"},
    {u"ddot", u"\u00A8", false, false, u"dot.double"},
    {u"dddot", u"\u20DB", false, false, u"dot.triple"},
    {u"breve", u"\u02D8", false, false, u"breve"},
    {u"bar", u"\u00AF", false, false, u"macron"},
    {u"vec", u"\u2192", false, false, u"arrow"},
    {u"mathring", u"\u02DA", false, false, u"circle"},
    {u"overline", u"\u00AF", false, true, u"overline"},
    {u"underline", u"_", true, true, u"underline"},
    {u"overrightarrow", u"\u2192", false, true, u"arrow"},
    {u"overleftarrow", u"\u2190", false, true, u"arrow.l"},
    {u"overleftrightarrow", u"\u2194", false, true, u"arrow.l.r"},
    {u"underrightarrow", u"\u2192", true, true, u""},
    {u"underleftarrow", u"\u2190", true, true, u""},
    {u"overbrace", u"\u23DE", false, true, u"overbrace"},
    {u"underbrace", u"\u23DF", true, true, u"underbrace"},
    {u"overbracket", u"\u23B4", false, true, u"overbracket"},
    {u"underbracket", u"\u23B5", true, true, u"underbracket"},
};

// Each row pairs a font command with a MathML mathvariant value and a Typst function name. Several
// commands share one style, as boldsymbol, bm and pmb do. The Typst column is coarser: it says
// bold for both mathbf and bm, so upright and slanted bold can be told apart only by the middle
// value.
constexpr FontStyle fontStyles[] = {
    {u"mathbf", u"bold", u"bold"},
    {u"boldsymbol", u"bold-italic", u"bold"},
    {u"bm", u"bold-italic", u"bold"},
    {u"pmb", u"bold-italic", u"bold"},
    {u"mathrm", u"normal", u"upright"},
    {u"mathit", u"italic", u"italic"},
    {u"mathsf", u"sans-serif", u"sans"},
    {u"mathtt", u"monospace", u"mono"},
    {u"mathcal", u"script", u"cal"},
    {u"mathscr", u"script", u"cal"},
    {u"mathfrak", u"fraktur", u"frak"},
    {u"mathbb", u"double-struck", u"bb"},
    {u"mathnormal", u"italic", u"italic"},
    {u"Bbb", u"double-struck", u"bb"},
};

using SymbolMap = QHash<QStringView, SymbolInfo>;

// N is deduced from the array, so adding a row needs no count to be changed, unlike in the name
// lists above.
template <std::size_t N> SymbolMap makeMap(const Row (&rows)[N])
{
    SymbolMap map;
    map.reserve(N);
    // insert overwrites an equal key, so of two rows with the same key the lower one would win
    // without any warning. Keys have to be unique within a table.
    for (const Row& row : rows)
        map.insert(row.key, SymbolInfo{row.text, row.symbolClass, row.typst});
    return map;
}

// Filled on first use; the language makes that safe from two threads at once.
const SymbolMap& commandMap()
{
    // Being local also means the map is filled before a caller can read it, even one that runs
    // while static objects elsewhere are still being set up. Being const keeps the entries in
    // place, which the pointers returned by symbol rely on.
    static const SymbolMap map = makeMap(commandRows);
    return map;
}

// Separate from the commands because their keys have lost the backslash. In one shared map the
// plain variable S would come back as the section sign of \S, and P as the paragraph sign of \P.
const SymbolMap& characterMap()
{
    static const SymbolMap map = makeMap(characterRows);
    return map;
}

bool isCommand(QStringView text)
{
    // A lone backslash is not a command, since no name follows it, and nameOf then returns it
    // unchanged. The size test comes first because front() needs at least one character, so an
    // empty text is simply false.
    return text.size() > 1 && text.front() == u'\\';
}

// The text without its backslash when it is a command, else the text itself.
QStringView nameOf(QStringView text)
{
    return isCommand(text) ? text.mid(1) : text;
}

// A linear search is enough for lists of at most 22 names. The template accepts arrays of
// different lengths, and whole names are compared, so lim does not match liminf.
template <typename Range> bool contains(const Range& names, QStringView name)
{
    for (QStringView n : names) {
        if (n == name)
            return true;
    }
    return false;
}

} // namespace

// Finds the entry for a token, or null when there is none. \alpha gives the entry of alpha and +
// gives the one of the character, but alpha without a backslash gives null, because it is looked
// up among the characters. The entry belongs to a static map, so the caller must not delete it.
const SymbolInfo* symbol(QStringView text)
{
    // The map is chosen from the text as written, before the name is stripped; afterwards \S and S
    // could not be told apart.
    const SymbolMap& map = isCommand(text) ? commandMap() : characterMap();
    auto it = map.constFind(nameOf(text));
    return it == map.constEnd() ? nullptr : &it.value();
}

// Gives every token a class, so callers need no null check. For example, \sin has no row, starts
// with a backslash, is no limit function and is found among the functions, so it is Function. A
// row in the symbol tables takes precedence over the name lists.
SymbolClass symbolClass(QStringView text)
{
    if (const SymbolInfo* info = symbol(text))
        return info->symbolClass;
    // Only commands can name functions. Without this test a plain word such as max would count as
    // a limit function, because nameOf leaves it unchanged and the list contains it.
    if (!text.startsWith(u'\\'))
        return SymbolClass::Ordinary;
    const QStringView name = nameOf(text);
    if (contains(limitFunctionNames, name))
        return SymbolClass::LimitFunction;
    if (contains(functionNames, name))
        return SymbolClass::Function;
    // An unknown command is classed like a letter instead of being reported as an error; callers
    // that must tell the difference can ask symbol and isFunctionName.
    return SymbolClass::Ordinary;
}

// True for \sum and \lim, false for \sin. Integrals are LargeOperator too, so \int also gives
// true; a caller that wants to treat their limits differently has to ask isIntegral as well.
bool takesLimits(QStringView text)
{
    const SymbolClass c = symbolClass(text);
    return c == SymbolClass::LargeOperator || c == SymbolClass::LimitFunction;
}

// Takes the name without its backslash, unlike the other lookups: sin and lim give true, while
// \sin gives false because nothing is stripped here.
bool isFunctionName(QStringView name)
{
    return contains(functionNames, name) || contains(limitFunctionNames, name);
}

bool isIntegral(QStringView text)
{
    // The backslash is optional here, so \oint and oint both give true.
    return contains(integralNames, nameOf(text));
}

// Returns the width in quads, 0 for the negative spaces and -1 for text that is no known space.
// Callers have to test for less than zero, not for zero: \! gives 0 and \alpha gives -1.
double spaceWidth(QStringView text)
{
    // The tie is a space written without a backslash, so the command test below would reject it.
    if (text == u"~")
        return 1.0 / 3;
    // Several space names are also ordinary characters. A bare comma or semicolon stops here,
    // while \, and \; go on to the table.
    if (!isCommand(text))
        return -1;
    const QStringView name = nameOf(text);
    for (const Space& space : spaces) {
        if (space.name == name)
            return space.width;
    }
    return -1;
}

// Returns null when the text names no accent. The backslash is optional, so bar and \bar find the
// same row; a caller has to know that it holds a command before it asks, or a plain word could
// match. The row is part of a static table, so the pointer stays valid.
const AccentInfo* accent(QStringView text)
{
    const QStringView name = nameOf(text);
    for (const AccentInfo& info : accents) {
        if (info.command == name)
            return &info;
    }
    return nullptr;
}

// Looks up a font command in the same way as accent, with an optional backslash and null for an
// unknown name. \mathbb and \Bbb lead to different rows with equal styles, so compare the contents
// and not the pointers.
const FontStyle* fontStyle(QStringView text)
{
    const QStringView name = nameOf(text);
    for (const FontStyle& style : fontStyles) {
        if (style.command == name)
            return &style;
    }
    return nullptr;
}

// Counts the keys in the map, not the rows in the array: two rows with the same key would count
// once, so a result below the number of rows points to a duplicate. The call fills the map if no
// lookup has done so yet.
int commandTableSize()
{
    return int(commandMap().size());
}

// The same count for the plain characters; it fills only the character map and leaves the commands
// alone.
int characterTableSize()
{
    return int(characterMap().size());
}

} // namespace qx::capture::latex
