// The page's script. The package compiles its WebAssembly module as it loads, which fails where
// the browser runs none (turned off, or barred by the site's content security policy): the page
// then says so instead of computing.
import('./app.js').catch((error) => {
    document.getElementById('unavailable').hidden = false;
    throw error;
});
