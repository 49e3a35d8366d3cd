// Work on a large list, done in slices so that the page keeps answering between them. Only the
// newest piece of work goes on: starting one stops the one before at its next slice.

// How long work may run before it lets the page answer again.
export const SLICE_MS = 40;
// Work that takes longer than this shows its progress.
const PROGRESS_MS = 500;

let newest = 0;
// When the last slice began. Work that starts within a slice, as the showing of a list does when
// its reading ends, goes on in it rather than in a slice of its own, since one started afresh made
// one task of both, up to three times as long as a slice; work that starts in a task of its own
// may so let the page answer at its first pause.
let sliceStarted = -Infinity;

const nextTask = () =>
    new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = resolve;
        channel.port2.postMessage(null);
    });

// Starts a piece of work. The function it returns, called with the fraction done after each
// slice, lets the page answer once the slice has run long enough, calls showProgress(fraction)
// once the work has taken long, and says whether to go on: whether no newer work has started.
export function startWork(showProgress) {
    const job = ++newest;
    const started = performance.now();
    return async (fraction) => {
        if (performance.now() - sliceStarted < SLICE_MS) return job === newest;
        if (performance.now() - started > PROGRESS_MS) showProgress(fraction);
        await nextTask();
        sliceStarted = performance.now();
        return job === newest;
    };
}
