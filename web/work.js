// Work on a large list, done in slices so that the page keeps answering between them. Only the
// newest piece of work goes on: starting one stops the one before at its next slice.

// How long work may run before it lets the page answer again.
export const SLICE_MS = 40;
// Work that takes longer than this shows its progress.
const PROGRESS_MS = 500;

let newest = 0;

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
    let slice = started;
    return async (fraction) => {
        if (performance.now() - slice < SLICE_MS) return job === newest;
        if (performance.now() - started > PROGRESS_MS) showProgress(fraction);
        await nextTask();
        slice = performance.now();
        return job === newest;
    };
}
