/// <reference types="vite/client" />

// Build-time settings of the page, handed in by the application build.
interface ImportMetaEnv {
  readonly VARAZA_SERVICE_API_URL?: string;
  readonly VARAZA_PUBLIC_GALLERY_URL?: string;
  readonly VARAZA_WEBSITE_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
