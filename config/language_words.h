// The keywords and import-like line starts of the language rows, as data. A keyword list is the
// words, separated by single spaces, that --ignore-identifiers keeps as they are (a folding row
// lists them in lower case, compared without regard to case). An import list holds the statements
// that --ignore-imports leaves out, each between '?':
//   word...   the line starts with these words (white space between them as written)
//   *word     the word stands anywhere in the line (require(...) in the middle of a line)
//   ...&word  the line also holds the word (export ... from)
//   ...!c     the next byte that is not white space is not c (using X; but not using (...))
//   ...;      the line ends in a semicolon (mod x;)
//   ...~c     the statement runs on, line by line, up to a line that holds c (uses ... ;)
// A statement whose line opens more brackets than it closes runs on until they are closed.
#pragma once

namespace words {

inline constexpr char kCpp[] =
    "alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t "
    "char32_t class compl concept const consteval constexpr constinit const_cast continue "
    "co_await co_return co_yield decltype default delete do double dynamic_cast else enum "
    "explicit export extern false float for friend goto if inline int long mutable namespace new "
    "noexcept not not_eq nullptr operator or or_eq private protected public register "
    "reinterpret_cast requires return short signed sizeof static static_assert static_cast struct "
    "switch template this thread_local throw true try typedef typeid typename union unsigned "
    "using virtual void volatile wchar_t while xor xor_eq override final include define undef "
    "ifdef ifndef elif endif pragma defined error line";
inline constexpr char kJava[] =
    "abstract assert boolean break byte case catch char class const continue default do double "
    "else enum extends final finally float for goto if implements import instanceof int "
    "interface long native new package private protected public return short static strictfp "
    "super switch synchronized this throw throws transient try void volatile while true false "
    "null var record yield sealed permits non-sealed";
inline constexpr char kCSharp[] =
    "abstract as base bool break byte case catch char checked class const continue decimal "
    "default delegate do double else enum event explicit extern false finally fixed float for "
    "foreach goto if implicit in int interface internal is lock long namespace new null object "
    "operator out override params private protected public readonly ref return sbyte sealed "
    "short sizeof stackalloc static string struct switch this throw true try typeof uint ulong "
    "unchecked unsafe ushort using virtual void volatile while var async await get set value "
    "yield partial where dynamic nameof record init when";
inline constexpr char kDelphi[] =
    "and array as asm begin case class const constructor destructor dispinterface div do "
    "downto else end except exports file finalization finally for function goto if "
    "implementation in inherited initialization inline interface is label library mod nil not "
    "object of or out packed procedure program property raise record repeat resourcestring set "
    "shl shr string then threadvar to try type unit until uses var while with xor private "
    "protected public published override virtual abstract overload reintroduce read write "
    "default true false result self integer boolean";
inline constexpr char kVb[] =
    "addhandler addressof alias and andalso as boolean byref byte byval call case catch cbool "
    "cbyte cchar cdate cdbl cdec char cint class clng cobj const continue csbyte cshort csng "
    "cstr ctype cuint culng cushort date decimal declare default delegate dim directcast do "
    "double each else elseif end endif enum erase error event exit false finally for friend "
    "function get gettype global gosub goto handles if implements imports in inherits integer "
    "interface is isnot let lib like long loop me mod module mustinherit mustoverride mybase "
    "myclass namespace narrowing new next not nothing notinheritable notoverridable object of "
    "on operator option optional or orelse overloads overridable overrides paramarray partial "
    "private property protected public raiseevent readonly redim rem removehandler resume "
    "return sbyte select set shadows shared short single static step stop string structure sub "
    "synclock then throw to true try trycast typeof uinteger ulong ushort using variant wend "
    "when while widening with withevents writeonly xor";
inline constexpr char kPython[] =
    "False None True and as assert async await break class continue def del elif else except "
    "finally for from global if import in is lambda nonlocal not or pass raise return try while "
    "with yield match case self cls print len range";
inline constexpr char kJs[] =
    "await break case catch class const continue debugger default delete do else enum export "
    "extends false finally for function if import in instanceof let new null return super switch "
    "this throw true try typeof var void while with yield async of static get set undefined "
    "from as";
inline constexpr char kTs[] =
    "await break case catch class const continue debugger default delete do else enum export "
    "extends false finally for function if import in instanceof let new null return super switch "
    "this throw true try typeof var void while with yield async of static get set undefined "
    "from as any boolean number string symbol unknown never object interface type implements "
    "private protected public readonly abstract declare namespace module keyof infer is "
    "satisfies override";
inline constexpr char kGo[] =
    "break case chan const continue default defer else fallthrough for func go goto if import "
    "interface map package range return select struct switch type var nil true false iota "
    "append len cap make new panic recover bool byte rune string int int8 int16 int32 int64 "
    "uint uint8 uint16 uint32 uint64 uintptr float32 float64 error any";
inline constexpr char kRust[] =
    "as async await break const continue crate dyn else enum extern false fn for if impl in let "
    "loop match mod move mut pub ref return self Self static struct super trait true type unsafe "
    "use where while macro_rules union Some None Ok Err bool char str u8 u16 u32 u64 u128 usize "
    "i8 i16 i32 i64 i128 isize f32 f64";
inline constexpr char kKotlin[] =
    "as break class continue do else false for fun if in interface is null object package "
    "return super this throw true try typealias typeof val var when while by catch constructor "
    "delegate dynamic field file finally get import init param property receiver set setparam "
    "where abstract actual annotation companion const crossinline data enum expect external "
    "final infix inline inner internal lateinit noinline open operator out override private "
    "protected public reified sealed suspend tailrec vararg it";
inline constexpr char kSwift[] =
    "associatedtype class deinit enum extension fileprivate func import init inout internal let "
    "open operator private protocol public rethrows static struct subscript typealias var break "
    "case continue default defer do else fallthrough for guard if in repeat return switch where "
    "while as Any catch false is nil super self Self throw throws true try async await some "
    "override mutating final lazy weak unowned convenience required get set willSet didSet";
inline constexpr char kScala[] =
    "abstract case catch class def do else extends false final finally for forSome if implicit "
    "import lazy match new null object override package private protected return sealed super "
    "this throw trait try true type val var while with yield given using then enum export end";
inline constexpr char kPhp[] =
    "abstract and array as break callable case catch class clone const continue declare default "
    "do echo else elseif empty enddeclare endfor endforeach endif endswitch endwhile eval exit "
    "extends final finally fn for foreach function global goto if implements include "
    "include_once instanceof insteadof interface isset list match namespace new or print "
    "private protected public readonly require require_once return static switch throw trait "
    "try unset use var while xor yield true false null self parent this";
inline constexpr char kRuby[] =
    "BEGIN END alias and begin break case class def defined do else elsif end ensure false for "
    "if in module next nil not or redo rescue retry return self super then true undef unless "
    "until when while yield require require_relative attr_accessor attr_reader attr_writer "
    "private protected public puts raise lambda proc new";
inline constexpr char kShell[] =
    "if then else elif fi case esac for select while until do done in function time coproc "
    "return exit break continue local export readonly declare typeset unset shift echo printf "
    "read set test source eval exec trap true false cd";
inline constexpr char kPerl[] =
    "my our local sub if elsif else unless while until for foreach do last next redo return "
    "package use no require and or not xor eq ne lt gt le ge cmp print printf defined undef "
    "wantarray shift push pop unshift splice keys values each exists delete die warn eval bless "
    "ref scalar qw";
inline constexpr char kLua[] =
    "and break do else elseif end false for function goto if in local nil not or repeat return "
    "then true until while self require";
inline constexpr char kSql[] =
    "add all alter and any as asc begin between by case check column commit constraint create "
    "cross database default delete desc distinct drop else end exists foreign from full group "
    "having in index inner insert into is join key left like limit not null on or order outer "
    "primary references right rollback select set table then top truncate union unique update "
    "values view when where with int integer varchar char text date count sum avg min max "
    "procedure function return returns declare if while";
inline constexpr char kHaskell[] =
    "case class data default deriving do else foreign if import in infix infixl infixr instance "
    "let module newtype of then type where qualified as hiding forall mdo rec proc True False "
    "Nothing Just";
inline constexpr char kDart[] =
    "abstract as assert async await break case catch class const continue covariant default "
    "deferred do dynamic else enum export extends extension external factory false final "
    "finally for Function get hide if implements import in interface is late library mixin new "
    "null on operator part required rethrow return set show static super switch sync this throw "
    "true try typedef var void while with yield";
inline constexpr char kR[] =
    "if else repeat while function for in next break TRUE FALSE NULL Inf NaN NA NA_integer_ "
    "NA_real_ NA_character_ library require return";
inline constexpr char kCss[] =
    "important media import supports keyframes face charset namespace page layer container "
    "include mixin extend use forward if else each for function return color background border "
    "margin padding width height display position top left right bottom font size weight family "
    "text align flex grid none auto solid px em rem vh vw inherit initial block inline absolute "
    "relative fixed hover focus active before after";
inline constexpr char kHtml[] =
    "html head body title meta link script style div span p a img ul ol li table tr td th thead "
    "tbody form input button label select option textarea h1 h2 h3 h4 h5 h6 br hr nav header "
    "footer section article main aside class id href src type name value rel alt width height "
    "DOCTYPE xml version encoding template slot";
inline constexpr char kObjC[] =
    "alignas alignof asm auto bool break case char const continue default do double else enum "
    "extern false float for goto if inline int long register restrict return short signed "
    "sizeof static struct switch true typedef union unsigned void volatile while include "
    "import define undef ifdef ifndef elif endif pragma interface implementation end protocol "
    "class property synthesize dynamic selector encode optional required private protected "
    "public package try catch finally throw autoreleasepool self super nil Nil YES NO id "
    "instancetype nonatomic atomic strong weak assign copy readonly readwrite nullable nonnull";
inline constexpr char kNone[] = "";

inline constexpr char kCImports[] = "?#include?#import?";
inline constexpr char kJavaImports[] = "?import?package?";
inline constexpr char kCSharpImports[] = "?using!(?global using?";
inline constexpr char kDelphiImports[] = "?uses~;?";
inline constexpr char kVbImports[] = "?imports?";
inline constexpr char kPythonImports[] = "?import?from&import?";
inline constexpr char kJsImports[] = "?import?export&from?*require(?";
inline constexpr char kGoImports[] = "?import?package?";
inline constexpr char kRustImports[] = "?use?pub use?extern crate?mod;?pub mod;?";
inline constexpr char kScalaImports[] = "?import?package?";
inline constexpr char kSwiftImports[] = "?import?@testable import?";
inline constexpr char kPhpImports[] = "?use?require?require_once?include?include_once?namespace?";
inline constexpr char kRubyImports[] = "?require?require_relative?load?";
inline constexpr char kPerlImports[] = "?use?no?require?";
inline constexpr char kLuaImports[] = "?*require?";
inline constexpr char kHaskellImports[] = "?import?module?";
inline constexpr char kDartImports[] = "?import?export?library?part?";
inline constexpr char kRImports[] = "?library(?require(?source(?";
inline constexpr char kCssImports[] = "?@import?@use?@forward?";
inline constexpr char kShellImports[] = "?source?";

// Rows beyond the named ones.
inline constexpr char kGroovy[] =
    "abstract as assert boolean break byte case catch char class const continue def default do "
    "double else enum extends false final finally float for goto if implements import in "
    "instanceof int interface long native new null package private protected public return "
    "short static super switch synchronized this throw throws trait transient true try var void "
    "volatile while it";
inline constexpr char kZig[] =
    "addrspace align allowzero and anyframe anytype asm async await break callconv catch comptime "
    "const continue defer else enum errdefer error export extern fn for if inline linksection "
    "noalias noinline nosuspend opaque or orelse packed pub resume return struct suspend switch "
    "test threadlocal try union unreachable usingnamespace var volatile while true false null "
    "undefined void bool u8 u16 u32 u64 usize i8 i16 i32 i64 isize f32 f64 type anyerror";
inline constexpr char kD[] =
    "abstract alias align asm assert auto body bool break byte case cast catch char class const "
    "continue dchar debug default delegate delete deprecated do double else enum export extern "
    "false final finally float for foreach foreach_reverse function goto if immutable import in "
    "inout int interface invariant is lazy long mixin module new nothrow null out override "
    "package pragma private protected public pure real ref return scope shared short static "
    "struct super switch synchronized template this throw true try typeid typeof ubyte uint "
    "ulong union unittest ushort version void wchar while with auto";
inline constexpr char kSolidity[] =
    "abstract address anonymous as assembly bool break bytes calldata catch constant constructor "
    "continue contract delete do else emit enum event external fallback false for function if "
    "immutable import indexed interface internal is library mapping memory modifier new override "
    "payable pragma private public pure receive return returns revert require storage string "
    "struct true try type uint int uint256 int256 unchecked using view virtual while msg sender "
    "value this";
inline constexpr char kJulia[] =
    "baremodule begin break catch const continue do else elseif end export false finally for "
    "function global if import let local macro module quote return struct true try using while "
    "abstract type mutable primitive where in isa nothing";
inline constexpr char kElixir[] =
    "after alias and case catch cond def defmacro defmodule defp defstruct defprotocol defimpl do "
    "else end false fn for if import in nil not or quote raise receive require rescue true try "
    "unless unquote use when with";
inline constexpr char kCoffee[] =
    "and break by catch class continue debugger delete do else extends false finally for if in "
    "instanceof is isnt loop new no not null of off on or return super switch then this throw "
    "true try typeof undefined unless until when while yes yield await import export from";

inline constexpr char kElixirImports[] = "?alias?import?require?use?";
inline constexpr char kJuliaImports[] = "?using?import?include(?";
inline constexpr char kZigImports[] = "?*@import(?";
inline constexpr char kDImports[] = "?import?module?";
inline constexpr char kSolidityImports[] = "?import?pragma?";

}  // namespace words
