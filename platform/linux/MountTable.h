#pragma once
// Placeholder: replaced by the Linux drive table.
