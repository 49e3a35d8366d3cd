// The list of codes: a CodeMirror editor, which draws only the lines in sight, so that a million
// lines stay quick. Each line's result stands in a gutter after the text, drawn in the same row as
// the line by the editor itself, so the two cannot drift apart whatever is scrolled or wrapped.
import { EditorState, RangeSetBuilder, StateEffect, StateField } from '@codemirror/state';
import {
    Decoration,
    EditorView,
    GutterMarker,
    ViewPlugin,
    WidgetType,
    gutter,
    highlightSpecialChars,
    keymap,
    lineNumbers,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { answerField, answersChanged } from './answers.js';
import { listField, markSkipped } from './list-state.js';

// Says that the results read differently (in another language), so that the gutter and the marks
// are drawn again.
const resultsChanged = StateEffect.define();

const resultsRead = (tr) => tr.effects.some((e) => e.is(resultsChanged));
const redrawn = (update) =>
    update.docChanged || answersChanged(update) || update.transactions.some(resultsRead);

class ResultMarker extends GutterMarker {
    constructor(line, { text, problem }) {
        super();
        this.line = line;
        this.text = text;
        this.problem = problem;
    }

    eq(other) {
        return (
            other.line === this.line && other.text === this.text && other.problem === this.problem
        );
    }

    toDOM() {
        const result = document.createElement('span');
        result.className = this.problem ? 'result failed' : 'result';
        result.dataset.line = String(this.line);
        result.textContent = this.text;
        if (this.problem) result.title = this.problem;
        return result;
    }
}

// Why the line with the cursor fails, in full, in a row of its own under the line: the result
// beside a line is cut short where it is too long for its column (on a phone, most reasons are),
// and a row gets its height from its line alone, so a result wrapped in its column would run into
// the rows under it. One line at a time is told so, which costs the same whatever the list's
// length. A screen reader hears it from the line's result under the editor.
class ReasonWidget extends WidgetType {
    constructor(text) {
        super();
        this.text = text;
    }

    eq(other) {
        return other.text === this.text;
    }

    toDOM() {
        const reason = document.createElement('div');
        reason.className = 'reason';
        reason.setAttribute('aria-hidden', 'true');
        reason.textContent = this.text;
        return reason;
    }
}

// The reason reaches across the results' column, as wide as the results in sight and the window's
// width make it: each time its width changes, the editor is told it in its measure cycle, which
// then measures the reason's height again, in sight or not.
const resultsWidth = {
    key: 'results-width',
    read: (view) => view.scrollDOM.querySelector('.cm-gutters-after').offsetWidth,
    write: (width, view) => view.dom.style.setProperty('--results-width', `${width}px`),
};

const measuredResults = ViewPlugin.fromClass(
    class {
        constructor(view) {
            this.observer = new ResizeObserver(() => view.requestMeasure(resultsWidth));
            this.observer.observe(view.scrollDOM.querySelector('.cm-gutters-after'));
        }

        destroy() {
            this.observer.disconnect();
        }
    },
);

function reasonUnderCursor(state, resultOf) {
    const line = state.doc.lineAt(state.selection.main.head);
    const result = resultOf(state, line.number);
    if (!result?.problem) return Decoration.none;
    const reason = Decoration.widget({
        widget: new ReasonWidget(result.whole),
        block: true,
        side: 1,
    });
    return Decoration.set(reason.range(line.to));
}

// The lines in sight: each with its number as data-line, its first character that no code may
// hold underlined, with the reason as its title, and the stretches that marksOf marks.
function lineDecorations(view, resultOf, marksOf) {
    const builder = new RangeSetBuilder();
    let last = 0;
    for (const { from, to } of view.visibleRanges) {
        for (
            let line = view.state.doc.lineAt(from);
            ;
            line = view.state.doc.line(line.number + 1)
        ) {
            if (line.number > last) {
                last = line.number;
                builder.add(
                    line.from,
                    line.from,
                    Decoration.line({ attributes: { 'data-line': String(line.number) } }),
                );
                const marks = marksOf(view.state, line.number).map(
                    ([start, end, className, title]) => [
                        start,
                        end,
                        Decoration.mark({ class: className, attributes: { title } }),
                    ],
                );
                const result = resultOf(view.state, line.number);
                if (result?.at >= 0) {
                    marks.push([
                        result.at,
                        result.at + result.length,
                        Decoration.mark({
                            class: 'unsupported',
                            attributes: { title: result.problem },
                        }),
                    ]);
                }
                marks.sort((a, b) => a[0] - b[0]);
                for (const [start, end, mark] of marks)
                    builder.add(line.from + start, line.from + end, mark);
            }
            if (line.to >= to) break;
        }
    }
    return builder.finish();
}

// resultOf(state, n) gives line n's result, { text, problem, whole, at, length } (whole the result
// in full words, at the index of its marked character, -1 for none, and length that character's),
// or null where there is none; the lines' answers are the state's answerField. marksOf(state, n)
// gives the stretches of line n that stand for bytes which are not their text, each [from, to,
// className, title]; numberOf(state, n) the number shown for line n. onUpdate(update) hears every
// update.
export function createEditor({ parent, attributes, resultOf, marksOf, numberOf, onUpdate }) {
    const marks = ViewPlugin.fromClass(
        class {
            constructor(view) {
                this.decorations = lineDecorations(view, resultOf, marksOf);
            }

            update(update) {
                if (redrawn(update) || update.viewportChanged)
                    this.decorations = lineDecorations(update.view, resultOf, marksOf);
            }
        },
        { decorations: (plugin) => plugin.decorations },
    );
    // A block of its own, which the editor takes from its state alone, not from a plugin.
    const reason = StateField.define({
        create: (state) => reasonUnderCursor(state, resultOf),
        update: (decorations, tr) =>
            tr.docChanged || tr.selection || answersChanged(tr) || resultsRead(tr)
                ? reasonUnderCursor(tr.state, resultOf)
                : decorations,
        provide: (field) => EditorView.decorations.from(field),
    });
    const extensions = [
        answerField,
        listField,
        markSkipped,
        lineNumbers({ formatNumber: (n, state) => String(numberOf(state, n)) }),
        gutter({
            class: 'results',
            side: 'after',
            lineMarker(view, block) {
                const line = view.state.doc.lineAt(block.from).number;
                const result = resultOf(view.state, line);
                return result && new ResultMarker(line, result);
            },
            lineMarkerChange: redrawn,
        }),
        marks,
        reason,
        measuredResults,
        highlightSpecialChars(),
        history(),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        // Lines end at LF alone, as checkdigit-batch reads them; a CR before LF goes.
        EditorState.lineSeparator.of('\n'),
        EditorView.clipboardInputFilter.of((text) => text.replace(/\r\n/g, '\n')),
        EditorView.lineWrapping,
        EditorView.contentAttributes.of(attributes),
        EditorView.updateListener.of(onUpdate),
    ];
    const view = new EditorView({ parent, state: EditorState.create({ extensions }) });
    const more = (extension) => {
        extensions.push(extension);
        view.dispatch({ effects: StateEffect.appendConfig.of(extension) });
    };

    return {
        view,
        // Makes doc the editor's whole document, in a state of its own whose fields start as
        // fields gives them (field.init), the cursor at its start. Unlike a change that replaces
        // every line, which the editor maps its old range of lines in sight through (the whole
        // new document, while the editor is out of the window's view), a new state draws only
        // the lines in sight. Nothing is undone past it.
        replace(doc, fields) {
            view.setState(
                EditorState.create({
                    doc,
                    selection: { anchor: 0 },
                    extensions: [fields, extensions],
                }),
            );
            view.dispatch({ effects: EditorView.scrollIntoView(0) });
        },
        redraw() {
            view.dispatch({ effects: resultsChanged.of(null) });
        },
        // DOM event handlers, which come before the editor's own.
        handle(handlers) {
            more(EditorView.domEventHandlers(handlers));
        },
        // DOM event observers, which see each event before any handler.
        observe(observers) {
            more(EditorView.domEventObservers(observers));
        },
    };
}
